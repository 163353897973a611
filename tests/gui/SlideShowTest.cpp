// The slide show's rules with a host of our own and a test clock: order,
// repeat or one pass, full screen, and what stops it. Then the show in the
// viewer frame offscreen: the Start/Stop command, the transitions in the
// effect display mode, and what cuts them short.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QThread>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"
#include "viewer/ImageView.h"
#include "viewer/SlideShow.h"
#include "viewer/TransitionPlayer.h"
#include "viewer/ViewFrame.h"
#include "viewer/ViewerCommands.h"

namespace pelora {
namespace {

// A list of `count` pictures, full screen, display mode and a timer that a
// test clock drives: advance(ms) fires every tick that falls due.
struct FakeHost : SlideShowHost {
    // Positions are 1-based, and position is the picture on screen when a show starts. count is
    // read afresh on every imageCount call, so a test may shrink it under a running show.
    int count = 5, position = 1;
    bool fullScreen = false;
    int displayMode = DISPLAY_GENERAL;
    int interval = 0;  // 0: the timer is stopped
    // Milliseconds since the last tick. startSlideTimer restarts it, so the first tick comes one
    // full interval after the start.
    int sinceTick = 0;
    // Test clock in milliseconds. Only advance moves it, and record stamps each step with it.
    int now = 0;
    std::vector<int> shown;    // positions the show went to
    std::vector<int> shownAt;  // and when
    // ShowFixture sets this once the show exists. advance calls the show's tick whenever the timer
    // falls due, so it must be set before any advance.
    SlideShow* show = nullptr;

    int imageCount() const override { return count; }
    // Wraps at both ends: with count 5, forward from 5 gives 1 and backward from 1 gives 5. Every
    // call is recorded.
    void stepImage(bool forward) override {
        if (forward) {
            position = position >= count ? 1 : position + 1;
        } else {
            position = position <= 1 ? count : position - 1;
        }
        record();
    }
    // An out-of-range n leaves the position alone, yet the call is still recorded, so a test sees
    // each selection the show made.
    void selectImage(int n) override {
        if (n >= 1 && n <= count) position = n;
        record();
    }
    bool inFullScreen() const override { return fullScreen; }
    void toggleFullScreen() override { fullScreen = !fullScreen; }
    void setDisplayMode(int mode) override { displayMode = mode; }
    void startSlideTimer(int ms) override {
        interval = ms;
        sinceTick = 0;
    }
    void stopSlideTimer() override { interval = 0; }

    void record() {
        shown.push_back(position);
        shownAt.push_back(now);
    }
    // Moves the clock one millisecond at a time and fires a tick on the millisecond it falls due.
    // With interval 1000 started at now 0, ticks come at 1000, 2000 and so on. A tick that stops
    // the timer sets interval to 0, so no later tick fires within the same call.
    void advance(int ms) {
        for (int i = 0; i < ms; ++i) {
            ++now;
            if (interval > 0 && ++sinceTick >= interval) {
                sinceTick = 0;
                show->tick();
            }
        }
    }
};

// Builds the settings in the order style, sequence, repeat, delay in ms and full-screen wish, so
// each case below reads as one line.
SlideShowSettings ShowSettings(int style, int sequence, bool repeat, int delay, bool fullScreen) {
    SlideShowSettings settings;
    settings.style = style;
    settings.sequence = sequence;
    settings.repeat = repeat;
    settings.delay = delay;
    settings.fullScreen = fullScreen;
    return settings;
}

// host is declared before show, so it is built first and the show can take a reference to it. The
// constructor then points the host back at the show. An empty random function is passed on as it
// is.
struct ShowFixture {
    explicit ShowFixture(std::function<int()> random = {}) : show(host, std::move(random)) {
        host.show = &show;
    }
    FakeHost host;
    SlideShow show;
};

// Five pictures from position 1 without repeat: pictures 2 to 5 come one delay apart, at 1000 to
// 4000 ms. The fifth tick, at 5000, finds the pass complete, ends the show and stops the timer.
TEST(SlideShow, OnePassOverFiveShowsTheRestAndStopsOneDelayLater) {
    ShowFixture f;
    f.show.start(ShowSettings(DISPLAY_GENERAL, SLIDE_FORWARD, false, 1000, true));
    EXPECT_TRUE(f.host.fullScreen);
    EXPECT_EQ(f.host.interval, 1000);
    f.host.advance(10000);
    EXPECT_EQ(f.host.shown, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(f.host.shownAt, (std::vector<int>{1000, 2000, 3000, 4000}));
    EXPECT_FALSE(f.show.running());
    EXPECT_EQ(f.host.interval, 0);
    EXPECT_FALSE(f.host.fullScreen) << "the show entered full screen, so it leaves it";

    // The tick that ended it came one delay after the last picture.
    ShowFixture g;
    g.show.start(ShowSettings(DISPLAY_GENERAL, SLIDE_FORWARD, false, 1000, false));
    // At 4999 ms the ending tick is still one millisecond away.
    g.host.advance(4999);
    EXPECT_TRUE(g.show.running());
    g.host.advance(1);
    EXPECT_FALSE(g.show.running());
}

// Each case gives the style, the full-screen wish, and the full-screen state before, during and
// after the show. The effect style goes full screen without a wish. A show that found the view
// already full screen leaves it so when it ends.
TEST(SlideShow, FullScreenByStyleOrWishAndLeftOnlyWhenTheShowEnteredIt) {
    struct Case {
        int style;
        bool wanted, before, during, after;
    };
    for (Case c : {Case{DISPLAY_EFFECT, false, false, true, false},
                   Case{DISPLAY_GENERAL, true, false, true, false},
                   Case{DISPLAY_GENERAL, false, false, false, false},
                   Case{DISPLAY_EFFECT, true, true, true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "style " << c.style << " wanted " << c.wanted << " before " << c.before);
        ShowFixture f;
        // Two pictures with a 500 ms delay give one step at 500 and the ending tick at 1000, so
        // advance(1000) ends every case.
        f.host.count = 2;
        f.host.fullScreen = c.before;
        f.show.start(ShowSettings(c.style, SLIDE_FORWARD, false, 500, c.wanted));
        EXPECT_EQ(f.host.displayMode, c.style);
        EXPECT_EQ(f.host.fullScreen, c.during);
        f.host.advance(1000);
        EXPECT_FALSE(f.show.running());
        EXPECT_EQ(f.host.fullScreen, c.after);
    }
}

TEST(SlideShow, OrderAndRepeat) {
    ShowFixture reverse;
    // Reverse from 2 with repeat: 1 at 100 ms, then a wrap to 5, down to 1 and on to 5 again. That
    // is seven ticks in 700 ms, and the show keeps running.
    reverse.host.position = 2;
    reverse.show.start(ShowSettings(DISPLAY_GENERAL, SLIDE_REVERSE, true, 100, false));
    reverse.host.advance(700);
    EXPECT_EQ(reverse.host.shown, (std::vector<int>{1, 5, 4, 3, 2, 1, 5}));
    EXPECT_TRUE(reverse.show.running());

    ShowFixture forward;
    forward.host.position = 4;
    // Forward from 4 wraps after 5, giving 5, 1, 2 in three ticks.
    forward.show.start(ShowSettings(DISPLAY_GENERAL, SLIDE_FORWARD, true, 100, false));
    forward.host.advance(300);
    EXPECT_EQ(forward.host.shown, (std::vector<int>{5, 1, 2}));

    // Random: rand() modulo count + 1; the same picture may come twice.
    std::deque<int> values{3, 8, 8, 14, 0};
    // Feeds the queued values in turn as the random source. With five pictures, value % 5 + 1 maps
    // 3, 8, 8, 14 to 4, 4, 4, 5.
    ShowFixture random([&] {
        int value = values.front();
        values.pop_front();
        return value;
    });
    random.show.start(ShowSettings(DISPLAY_GENERAL, 7, true, 100, false));
    EXPECT_EQ(random.show.upcomingRandom(), 4) << "drawn ahead, for the preload";
    // start has already drawn 3, giving picture 4. Each tick shows the drawn picture and draws the
    // next, so after three ticks 14 has been drawn and 5 is upcoming.
    random.host.advance(300);
    EXPECT_EQ(random.host.shown, (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(random.show.upcomingRandom(), 5);
    random.show.stop();
    // After stop no picture is upcoming, and this is reported as 0.
    EXPECT_EQ(random.show.upcomingRandom(), 0);
}

TEST(SlideShow, StopsWithoutLeavingFullScreenAndWhenTheListEmpties) {
    ShowFixture f;
    // The effect style enters full screen on start. toggle on a running show stops it, whatever
    // settings it is given.
    f.show.toggle(ShowSettings(DISPLAY_EFFECT, SLIDE_FORWARD, true, 100, false));
    EXPECT_TRUE(f.show.running());
    // Ticks at 100 and 200 ms show two pictures before the stop; the further second after it adds
    // none.
    f.host.advance(250);
    f.show.toggle(SlideShowSettings());
    EXPECT_FALSE(f.show.running());
    EXPECT_EQ(f.host.interval, 0);
    EXPECT_TRUE(f.host.fullScreen) << "Start/Stop leaves the view as it is";
    f.host.advance(1000);
    EXPECT_EQ(f.host.shown.size(), 2u);

    // The pictures deleted under a running show: it ends instead of dividing by 0.
    ShowFixture empty;
    // count drops to 0 after the start, so the first tick at 100 ms ends the show without calling
    // stepImage or selectImage.
    empty.show.start(ShowSettings(DISPLAY_GENERAL, SLIDE_RANDOM, true, 100, false));
    empty.host.count = 0;
    empty.host.advance(100);
    EXPECT_FALSE(empty.show.running());
    EXPECT_TRUE(empty.host.shown.empty());

    // A delay of 0 or below from a hand-edited profile does not spin.
    ShowFixture fast;
    // Both 0 and -5 start the timer at 10 ms, and a second start on the same show replaces the
    // interval.
    fast.show.start(ShowSettings(DISPLAY_GENERAL, SLIDE_FORWARD, true, 0, false));
    EXPECT_EQ(fast.host.interval, 10);
    fast.show.start(ShowSettings(DISPLAY_GENERAL, SLIDE_FORWARD, true, -5, false));
    EXPECT_EQ(fast.host.interval, 10);
}

TEST(SlideShow, SettingsAndTheirDefaults) {
    test::ScratchDir dir;
    Settings profile(QString::fromStdString(dir.file("profile.ini")));
    // A profile file that does not exist yet yields the defaults.
    SlideShowSettings missing = SlideShowSettings::read(profile);
    EXPECT_EQ(missing.style, 1);
    EXPECT_EQ(missing.sequence, 1);
    EXPECT_TRUE(missing.repeat);
    EXPECT_EQ(missing.delay, 3000);
    EXPECT_FALSE(missing.fullScreen);
    // Written under a lower-case section name and still read, so the section is found regardless
    // of case.
    profile.writeInt("viewfr", "slideStyle", 2);
    profile.writeInt("ViewFr", "slideSeq", 3);
    profile.writeInt("ViewFr", "bSlideRepeat", 0);
    profile.writeInt("ViewFr", "slideDelay", 1500);
    profile.writeInt("ViewFr", "bSlideFullscreen", 1);
    SlideShowSettings stored = SlideShowSettings::read(profile);
    EXPECT_EQ(stored.style, 2);
    EXPECT_EQ(stored.sequence, 3);
    EXPECT_FALSE(stored.repeat);
    EXPECT_EQ(stored.delay, 1500);
    EXPECT_TRUE(stored.fullScreen);
}

// The player's canvas after each repaint it asks for equals the first
// picture with the steps done so far copied over it strip by strip, also
// when a late tick catches up (and a sliding effect skips covered steps).
TEST(TransitionPlayer, CanvasHoldsTheStepsDoneSoFar) {
    // The width and height are odd. The gradient gives every pixel its own colour (x*5 up to 220,
    // y*8 up to 224), so a strip copied to the wrong place shows as a mismatch.
    const int width = 45, height = 29;
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 5, y * 8, 200));
    QImage shown(width, height, QImage::Format_RGB32);
    // The old picture is one flat colour, so any pixel not yet copied differs from the new one.
    shown.fill(qRgb(1, 2, 3));
    // Replays the copies of the first `steps` steps onto the old picture, pixel by pixel. Any
    // pixel whose source or target lies outside its image is dropped.
    auto reference = [&](const TransitionPlan& plan, int steps) {
        QImage expected = shown.copy();
        for (int k = 0; k < steps; ++k)
            for (const StripCopy& copy : plan.steps[size_t(k)].copies)
                for (int y = 0; y < copy.height; ++y)
                    for (int x = 0; x < copy.width; ++x) {
                        QPoint from(copy.sourceX + x, copy.sourceY + y), to(copy.x + x, copy.y + y);
                        if (picture.rect().contains(from) && expected.rect().contains(to))
                            expected.setPixel(to, picture.pixel(from));
                    }
        return expected;
    };
    for (int effect = 0; effect < kTransitionEffectCount; ++effect) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        const TransitionPlan plan = TransitionSteps(effect, width, height);
        CTransitionPlayer player;
        int checks = 0, mismatches = 0;
        // Checks every repaint against the reference for the steps done at that moment. Sleeping
        // 45 ms on the second repaint delays the next tick, so the player must do several steps in
        // one repaint.
        QObject::connect(&player, &CTransitionPlayer::canvasChanged, [&] {
            if (player.canvas() != reference(plan, player.stepsDone())) ++mismatches;
            if (++checks == 2) QThread::msleep(45);  // the next tick comes late
        });
        player.start(shown, picture, effect);
        ASSERT_TRUE(test::WaitUntil([&] { return !player.running(); }));
        EXPECT_EQ(mismatches, 0) << "of " << checks << " repaints";
        // Whatever the effect, it ends with all steps done and the canvas equal to the new
        // picture.
        EXPECT_EQ(player.stepsDone(), player.stepCount());
        EXPECT_EQ(player.canvas(), picture);
    }
}

// The viewer frame over three solid pictures, with a profile of its own.
struct FrameFixture {
    // dir is declared before settings and frame, so the scratch folder exists when the profile
    // path is taken from it. Three 300×200 pictures, red, green and blue, make up the folder's
    // list.
    FrameFixture() : settings(QString::fromStdString(dir.file("profile.ini"))) {
        test::WriteSolidBmp(dir.file("1.bmp"), 300, 200, 0xFF0000);
        test::WriteSolidBmp(dir.file("2.bmp"), 300, 200, 0x00FF00);
        test::WriteSolidBmp(dir.file("3.bmp"), 300, 200, 0x0000FF);
        frame = std::make_unique<CViewFrame>(settings);
        frame->resize(800, 700);
        frame->show();
    }
    [[nodiscard]] CImageView& view() { return *frame->view(); }
    [[nodiscard]] QString path(const char* name) const {
        return QString::fromStdString(dir.file(name));
    }
    // Waits until no load is pending and the view shows the named file fully loaded.
    [[nodiscard]] bool shows(const char* name) {
        return test::WaitUntil([&] {
            return !view().loading() && view().shown().path == path(name) && view().shown().loaded;
        });
    }
    // Every preload finished and delivered.
    void settle() {
        // Waits for the decoder to go idle, then delivers the events posted to the document, so
        // any preloaded picture is in place before the next step.
        ASSERT_TRUE(test::WaitUntil([&] { return view().decoderIdle(); }));
        QCoreApplication::sendPostedEvents(&frame->document());
    }
    // Grabs what the view painted, not the transition canvas.
    [[nodiscard]] QRgb painted(int x, int y) { return view().grab().toImage().pixel(x, y); }
    // Full screen in the effect display mode, every transition with `effect`.
    void effectMode(int effect) {
        // Full screen comes first; then the display mode and the effect are set on the view.
        frame->toggleFullScreen();
        view().setDisplayMode(DISPLAY_EFFECT);
        view().setTransitionEffect(effect);
    }

    test::ScratchDir dir;
    pelora::Settings settings;
    std::unique_ptr<CViewFrame> frame;
};

TEST(SlideShowInFrame, StartStopAndWhatStopsTheShow) {
    FrameFixture f;
    // A 50 ms delay keeps the test short; it is written before the show starts.
    f.settings.writeInt("ViewFr", "slideDelay", 50);
    QAction* startStop = f.frame->action(ID_SLIDE_SHOW);
    f.frame->openFile(f.path("1.bmp"));
    ASSERT_TRUE(f.shows("1.bmp"));
    EXPECT_TRUE(startStop->isEnabled());
    startStop->trigger();
    EXPECT_TRUE(f.view().slideShowRunning());
    EXPECT_TRUE(startStop->isChecked());
    EXPECT_FALSE(f.view().fullScreen()) << "style 1 without the full-screen wish";
    ASSERT_TRUE(f.shows("2.bmp"));
    ASSERT_TRUE(f.shows("3.bmp"));
    ASSERT_TRUE(f.shows("1.bmp")) << "repeats by default";
    // Navigation stops the show.
    f.frame->action(ID_IMAGE_LAST)->trigger();
    EXPECT_FALSE(f.view().slideShowRunning());
    EXPECT_FALSE(startStop->isChecked());
    ASSERT_TRUE(f.shows("3.bmp"));
    // Four delays pass with no step, so the show stays stopped at picture 3.
    test::Pause(200);
    EXPECT_EQ(f.frame->imageList().position(), 3);
    // So does Start/Stop, and a double click.
    startStop->trigger();
    EXPECT_TRUE(f.view().slideShowRunning());
    startStop->trigger();
    EXPECT_FALSE(f.view().slideShowRunning());
    // Starts the show once more, so the double click has a running show to stop.
    startStop->trigger();
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.view(), &click);
    EXPECT_FALSE(f.view().slideShowRunning());

    // A list of one picture has no show to start.
    std::filesystem::remove(f.dir.file("2.bmp"));
    std::filesystem::remove(f.dir.file("3.bmp"));
    f.frame->openFile(f.path("1.bmp"));
    ASSERT_TRUE(f.shows("1.bmp"));
    EXPECT_FALSE(startStop->isEnabled());
}

// The picture the show goes to next is decoded while the current one shows:
// each step finds it ready, in order and at random.
TEST(SlideShowInFrame, EveryStepShowsAtOnce) {
    // Runs once for each sequence, each on a fresh frame.
    for (int sequence : {SLIDE_FORWARD, SLIDE_REVERSE, SLIDE_RANDOM}) {
        SCOPED_TRACE("sequence " + std::to_string(sequence));
        FrameFixture f;
        // Twelve pictures: a random step mostly goes past the two neighbours.
        for (int n = 4; n <= 12; ++n)
            test::WriteSolidBmp(f.dir.file(std::to_string(n) + ".bmp"), 300, 200,
                                0x101010u * uint32_t(n));
        f.settings.writeInt("ViewFr", "slideSeq", sequence);
        f.settings.writeInt("ViewFr", "slideDelay", 150);
        f.frame->openFile(f.path("1.bmp"));
        ASSERT_TRUE(f.shows("1.bmp"));
        // Notified after the frame's own listener for each picture the list moves to. A step
        // counts as waited when, at that moment, the view is still loading or shows another file.
        struct Watch : FolderImageListener {
            explicit Watch(CImageView& view) : view(view) {}
            void currentItemShown(const std::string& path, uint16_t) override {
                ++steps;
                if (view.loading() || view.shown().file != path) ++waited;
            }
            CImageView& view;
            int steps = 0, waited = 0;
        } watch(f.view());
        f.frame->imageList().addListener(&watch);  // after the frame's: sees what it showed
        f.frame->action(ID_SLIDE_SHOW)->trigger();
        EXPECT_TRUE(test::WaitUntil([&] { return watch.steps >= 10; }));
        f.frame->action(ID_SLIDE_SHOW)->trigger();
        // watch lives only for this loop pass, so it is detached before it goes out of scope.
        f.frame->imageList().removeListener(&watch);
        EXPECT_EQ(watch.waited, 0) << "of " << watch.steps << " steps";
    }
}

TEST(SlideShowInFrame, OnePassWithEffectsEntersAndLeavesFullScreen) {
    FrameFixture f;
    // Style 2 without repeat: the show enters full screen in the effect mode, and its one pass
    // from 1.bmp ends at 3.bmp.
    f.settings.writeInt("ViewFr", "slideStyle", 2);
    f.settings.writeInt("ViewFr", "bSlideRepeat", 0);
    f.settings.writeInt("ViewFr", "slideDelay", 100);
    f.frame->openFile(f.path("1.bmp"));
    ASSERT_TRUE(f.shows("1.bmp"));
    f.view().setTransitionEffect(19);  // 36 passes of 20 ms
    f.frame->action(ID_SLIDE_SHOW)->trigger();
    EXPECT_TRUE(f.view().fullScreen());
    EXPECT_EQ(f.view().displayMode(), DISPLAY_EFFECT);
    EXPECT_TRUE(f.frame->action(ID_DISPLAY_EFFECT)->isChecked());
    EXPECT_TRUE(f.frame->action(ID_DISPLAY_EFFECT)->isEnabled());
    ASSERT_TRUE(test::WaitUntil([&] { return f.view().transitionRunning(); }));
    // Two steps, each with a transition of about 720 ms, get up to 10 s.
    ASSERT_TRUE(test::WaitUntil([&] { return !f.view().slideShowRunning(); }, 10000));
    EXPECT_EQ(f.frame->imageList().position(), 3);
    // Having entered full screen, the show leaves it at its end, and the effect-mode command is
    // then disabled.
    EXPECT_FALSE(f.view().fullScreen());
    EXPECT_FALSE(f.frame->action(ID_DISPLAY_EFFECT)->isEnabled());
}

// Rows of the picture's centre column on the canvas: new above the bands
// copied so far, old below.
TEST(SlideShowInFrame, RowBandsRevealTheNewPictureFromTheTop) {
    // The effect mode is set before any picture opens, so 1.bmp comes without a transition.
    FrameFixture f;
    f.effectMode(0);
    f.frame->openFile(f.path("1.bmp"));
    ASSERT_TRUE(f.shows("1.bmp"));
    EXPECT_FALSE(f.view().transitionRunning()) << "no image was chosen in the effect mode";
    // settle lets 2.bmp be preloaded, so Next shows it at once.
    f.settle();
    const CTransitionPlayer& player = f.view().transition();
    const int x = f.view().width() / 2;
    // The top row of the 200-row picture centred in the client, with the odd pixel going below: a
    // client 601 high gives (601-200+1)/2 = 201.
    const int top = (f.view().zoom().clientHeight() - 200 + 1) / 2;
    int checks = 0;
    QObject::connect(&player, &CTransitionPlayer::canvasChanged, [&] {
        if (!player.running()) return;
        // Each step copies a band of 6 canvas rows, counted from the canvas top, so after 10 steps
        // rows 0 to 59 hold the new picture. Every tenth picture row is checked.
        const int revealed = player.stepsDone() * 6;
        for (int y = top; y < top + 200; y += 10) {
            QRgb expected = y < revealed ? qRgb(0, 255, 0) : qRgb(255, 0, 0);
            ASSERT_EQ(player.canvas().pixel(x, y), expected)
                << "row " << y << ", " << player.stepsDone() << " steps";
        }
        ++checks;
    });
    f.frame->action(ID_IMAGE_NEXT)->trigger();  // preloaded: shown at once
    EXPECT_TRUE(f.view().transitionRunning());
    // One step per 6 rows, rounded up, plus one: a client 600 high gives 100 + 1 = 101.
    EXPECT_EQ(player.stepCount(), (f.view().zoom().clientHeight() + 5) / 6 + 1);
    EXPECT_EQ(f.painted(x, top + 100), qRgb(255, 0, 0)) << "the old picture until the bands reach";
    ASSERT_TRUE(test::WaitUntil([&] { return !f.view().transitionRunning(); }));
    EXPECT_GT(checks, 3);
    EXPECT_EQ(player.stepsDone(), player.stepCount());
    EXPECT_EQ(f.painted(x, top + 100), qRgb(0, 255, 0));
    // Two rows above the picture, the view shows the background, not either picture.
    EXPECT_EQ(f.painted(x, top - 2), qRgb(128, 128, 128));
}

TEST(SlideShowInFrame, AnotherPictureCutsTheEffectShortWithTheOldOneWhole) {
    FrameFixture f;
    // Without preload, 3.bmp must be decoded after the second Next, while the cut-short effect
    // leaves 2.bmp on screen.
    f.view().setPreloadEnabled(false);
    f.effectMode(3);
    f.frame->openFile(f.path("1.bmp"));
    ASSERT_TRUE(f.shows("1.bmp"));
    f.frame->action(ID_IMAGE_NEXT)->trigger();
    ASSERT_TRUE(test::WaitUntil([&] { return f.view().transitionRunning(); }));
    const CTransitionPlayer& player = f.view().transition();
    // At least five steps remain, so a finished state can only come from cutting short.
    ASSERT_LT(player.stepsDone(), player.stepCount() - 5);
    f.frame->action(ID_IMAGE_NEXT)->trigger();  // 3.bmp: to be decoded
    EXPECT_FALSE(f.view().transitionRunning());
    // Cutting short counts every step as done and copies the rest of 2.bmp in at once.
    EXPECT_EQ(player.stepsDone(), player.stepCount());
    const QPoint centre(f.view().width() / 2, f.view().height() / 2);
    EXPECT_EQ(player.canvas().pixel(centre), qRgb(0, 255, 0)) << "2.bmp whole";
    EXPECT_EQ(f.painted(centre.x(), centre.y()), qRgb(0, 255, 0));
    // Then 3.bmp comes with an effect of its own.
    ASSERT_TRUE(test::WaitUntil([&] { return f.view().transitionRunning(); }));
    ASSERT_TRUE(test::WaitUntil([&] { return !f.view().transitionRunning(); }));
    EXPECT_EQ(f.painted(centre.x(), centre.y()), qRgb(0, 0, 255));
}

TEST(SlideShowInFrame, InterlacedEffectsRunToTheirEndBeforeTheNextPicture) {
    FrameFixture f;
    // Effect 18 runs to its end even when another picture is asked for.
    f.effectMode(18);
    f.frame->openFile(f.path("1.bmp"));
    ASSERT_TRUE(f.shows("1.bmp"));
    // Settling before each Next leaves the picture preloaded, so its transition starts at once.
    f.settle();
    f.frame->action(ID_IMAGE_NEXT)->trigger();
    const CTransitionPlayer& player = f.view().transition();
    ASSERT_TRUE(f.view().transitionRunning());
    int finished = 0;
    // Connected after the first transition started, it counts that one and the one to 3.bmp.
    QObject::connect(&player, &CTransitionPlayer::finished, [&] { ++finished; });
    f.settle();
    f.frame->action(ID_IMAGE_NEXT)->trigger();
    EXPECT_TRUE(f.view().transitionRunning()) << "effect 18 is not cut short";
    ASSERT_TRUE(f.shows("3.bmp"));
    ASSERT_TRUE(test::WaitUntil([&] { return finished == 2; }));
    const QPoint centre(f.view().width() / 2, f.view().height() / 2);
    EXPECT_EQ(f.painted(centre.x(), centre.y()), qRgb(0, 0, 255));
}

}  // namespace
}  // namespace pelora
