// CShockwaveFlash: the window through which a host (the preview pane, the
// image view) shows a Flash movie. No Flash player exists on this platform:
// the control takes the calls a host makes, keeps them, and paints its
// background colour with one line saying the movie cannot be played.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

namespace pelora {

class CShockwaveFlash : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kControlId = 108;  // the child id; also its object name
    // Dispatch ids of the control's interface that the hosts use.
    static constexpr int kDispatchPlaying = 135;
    static constexpr int kDispatchBackgroundColor = 123;
    static constexpr int kDispatchMovie = 102;
    static constexpr int kDispatchStop = 113;
    static constexpr uint32_t kGrey = 0x808080;  // a COLORREF (0x00BBGGRR)

    // One call a host made, in the order made; the argument is null for a method.
    struct Call {
        int dispatchId = 0;
        QVariant argument;
    };

    explicit CShockwaveFlash(QWidget* host, const QString& windowName = {});

    // What a host does when it shows a file: its control of the file before
    // goes, and a Flash movie gets a new one, made visible over the host's
    // client area and given the three properties. Returns the new control,
    // or null when the file is not a movie.
    static CShockwaveFlash* ShowIn(QWidget* host, const std::string& path, uint16_t formatCode,
                                   const QString& windowName = {});
    // The host's control, or null.
    [[nodiscard]] static CShockwaveFlash* Of(const QWidget* host);

    void setPlaying(bool on);                  // property 135
    void setBackgroundColor(uint32_t colour);  // property 123, a COLORREF
    void setMovie(const QString& path);        // property 102
    void stop();                               // method 113

    [[nodiscard]] bool playing() const { return playing_; }
    [[nodiscard]] uint32_t backgroundColor() const { return background_; }
    [[nodiscard]] const QString& movie() const { return movie_; }
    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    // The line the control shows.
    [[nodiscard]] QString explanation() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Follows the host's size: it always covers the host's client area.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool playing_ = false;
    uint32_t background_ = 0;
    QString movie_;
    std::vector<Call> calls_;
};

}  // namespace pelora
