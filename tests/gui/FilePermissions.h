// Root reads every folder whatever its mode. Tests of "permission denied"
// make the calling thread, and the threads it starts while the guard lives,
// obey file permissions as a user's process does; as a user it changes nothing.
#pragma once

namespace pelora::test {

class ObeyFilePermissions {
  public:
    ObeyFilePermissions();
    ~ObeyFilePermissions();
    ObeyFilePermissions(const ObeyFilePermissions&) = delete;
    ObeyFilePermissions& operator=(const ObeyFilePermissions&) = delete;

  private:
    bool dropped_ = false;
    unsigned int effective_[2] = {};
};

}  // namespace pelora::test
