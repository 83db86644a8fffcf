// The window as a screen reader reads it: the real program under an Xvfb of the test's own,
// with the desktop's accessibility stack (a session bus, the accessibility bus, the registry)
// started by the test, and read through the Atspi library as screen readers do.
#include "support/AccessibilityStack.h"
#include "support/DbusSession.h"
#include "support/TestClips.h"
#include "support/Wait.h"
#include "support/WindowReader.h"
#include "support/XvfbSession.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <string>

namespace {

using namespace MainWindowLayout;

// A clip red for its first half and blue for its second, a green one under a Cyrillic name and
// a blue one.
class Clips : public ClipFolder {
public:
    static constexpr int kHalvesS = 20;
    static constexpr int kOtherS = 8;

    Clips() {
        make({TestClips::redThenBlueClip(kHalvesS, halves()),
              TestClips::colourClip(QStringLiteral("lime"), kOtherS, green()),
              TestClips::colourClip(QStringLiteral("blue"), kOtherS, blue())});
    }
    QString halves() const { return path(QStringLiteral("halves.mpg")); }
    QString green() const { return path(QStringLiteral("зелёный.mpg")); }
    QString blue() const { return path(QStringLiteral("blue.mpg")); }
};

const QString kPlay = QStringLiteral("Проиграть файлы");
const QString kPause = QStringLiteral("Остановить проигрывание файлов");
const QString kSlider = QStringLiteral("Позиция в файле");
const QString kList = QStringLiteral("Список файлов");

std::string shown(const QJsonValue& value) {
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return document.toJson(QJsonDocument::Compact).toStdString();
}

class AccessibilityE2E : public XvfbSuite<Clips> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(XvfbSuite::SetUp());
        bus_ = std::make_unique<DbusSession>();
        ASSERT_TRUE(bus_->isRunning());
        stack_ = std::make_unique<AccessibilityBus>(*bus_, x_->display());
        ASSERT_TRUE(stack_->isReady()) << stack_->problem().toStdString();
        // The program takes the bus from the environment it is started in; accessibility is on
        // as when a screen reader runs.
        QProcessEnvironment env;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_->address());
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        app_ = std::make_unique<AppProcess>(
            *x_, AppProcess::Options{config_.path(),
                                     {QStringLiteral("--enqueue"), clips_->halves(),
                                      clips_->green(), clips_->blue()},
                                     {},
                                     {},
                                     env});
        window_ = x_->waitForWindow(kCaption);
        ASSERT_NE(window_, 0u) << app_->output().toStdString();
        reader_ = std::make_unique<ScreenReader>(stack_->environment());
        ASSERT_TRUE(reader_->isRunning()) << reader_->problem().toStdString();
        ASSERT_TRUE(reader_->waitForApplication(app_->process().processId()))
            << "the program never appeared to the reader: " << app_->output().toStdString();
        // The list, filled: the window has read its files.
        ASSERT_TRUE(until([&] { return listItems().size() == 3; }))
            << shown(tree_) << reader_->problem().toStdString();
    }

    void TearDown() override {
        XvfbSuite::TearDown();
        reader_.reset();
        if (app_ && app_->process().state() != QProcess::NotRunning) {
            EXPECT_EQ(app_->terminate(SIGTERM), 0) << app_->output().toStdString();
        }
        app_.reset();
        stack_.reset();
        bus_.reset();
    }

    bool until(const std::function<bool()>& condition, int timeoutMs = 15000) {
        return waitWithEvents(condition, timeoutMs);
    }
    // The tree read afresh (kept in tree_ for a failure's message).
    const QJsonArray& read() {
        tree_ = reader_->tree();
        return tree_;
    }
    QJsonObject object(const QString& role, const QString& name) {
        return ScreenReader::find(read(), role, name).value_or(QJsonObject());
    }
    bool showing(const QString& role, const QString& name) {
        const QJsonObject o = object(role, name);
        return !o.isEmpty() && ScreenReader::hasState(o, QStringLiteral("showing")) &&
               ScreenReader::hasState(o, QStringLiteral("visible"));
    }
    QStringList listItems() {
        QStringList names;
        for (const QJsonValue& node : read())
            if (node[QStringLiteral("role")].toString() == QLatin1String("list-item"))
                names << node[QStringLiteral("name")].toString();
        return names;
    }
    // The name of the object with the keyboard focus; of the list, not its item.
    QString focused() {
        for (const QJsonValue& node : read())
            if (ScreenReader::hasState(node.toObject(), QStringLiteral("focused")))
                return node[QStringLiteral("name")].toString();
        return {};
    }
    double sliderValue() {
        return object(QStringLiteral("slider"),
                      kSlider)[QStringLiteral("value")][QStringLiteral("current")]
            .toDouble();
    }
    Picture picture() const {
        return pictureIn(x_->screenshot(), kPictureMiddle.translated(kOrigin));
    }
    bool pictureIs(Picture expected) {
        return until([&] { return picture() == expected; });
    }
    // The events of the reader whose source has the name.
    static QList<QJsonObject> eventsOf(const QJsonArray& events, const QString& type,
                                       const QString& name) {
        QList<QJsonObject> found;
        for (const QJsonValue& e : events)
            if (e[QStringLiteral("type")].toString() == type &&
                e[QStringLiteral("name")].toString() == name)
                found << e.toObject();
        return found;
    }

    QTemporaryDir config_;
    std::unique_ptr<DbusSession> bus_;
    std::unique_ptr<AccessibilityBus> stack_;
    std::unique_ptr<AppProcess> app_;
    std::unique_ptr<ScreenReader> reader_;
    qulonglong window_ = 0;
    QJsonArray tree_;
};

TEST_F(AccessibilityE2E, EveryControlIsNamedAndOnlyTheVisibleButtonIsThere) {
    // The window: a frame with its title, the application's first child.
    QJsonObject frame;
    for (const QJsonValue& node : read())
        if (node[QStringLiteral("path")].toArray() == QJsonArray{0})
            frame = node.toObject();
    EXPECT_EQ(frame[QStringLiteral("role")].toString(), "frame") << shown(frame);
    EXPECT_TRUE(frame[QStringLiteral("name")].toString().startsWith(kCaption)) << shown(frame);
    // The list and its items, the Cyrillic name whole.
    EXPECT_TRUE(showing(QStringLiteral("list"), kList)) << shown(tree_);
    EXPECT_EQ(listItems(), QStringList({clips_->halves(), clips_->green(), clips_->blue()}));
    for (const QString& box : {QStringLiteral("Автоматически переходить на следующий файл"),
                               QStringLiteral("Крутить все файлы в цикле")})
        EXPECT_TRUE(showing(QStringLiteral("check-box"), box)) << box.toStdString();
    for (const QString& button :
         {QStringLiteral("Очистить список"), QStringLiteral("Добавить в список..."), kPlay})
        EXPECT_TRUE(showing(QStringLiteral("button"), button)) << button.toStdString();
    // The pause button is not there to see.
    EXPECT_FALSE(showing(QStringLiteral("button"), kPause)) << shown(tree_);
    // The picture, which a click gives the focus.
    const QJsonObject video = object(QStringLiteral("animation"), QStringLiteral("Видео"));
    EXPECT_TRUE(ScreenReader::hasState(video, QStringLiteral("focusable"))) << shown(tree_);
    // The slider: before any file, its own range, 0 to 100 ms.
    const QJsonObject slider = object(QStringLiteral("slider"), kSlider);
    ASSERT_FALSE(slider.isEmpty()) << shown(tree_);
    EXPECT_TRUE(ScreenReader::hasState(slider, QStringLiteral("focusable")));
    EXPECT_EQ(slider[QStringLiteral("description")].toString(), "0:00:00 из 0:00:00");
    const QJsonObject value = slider[QStringLiteral("value")].toObject();
    EXPECT_EQ(value[QStringLiteral("current")].toDouble(), 0.0) << shown(slider);
    EXPECT_EQ(value[QStringLiteral("minimum")].toDouble(), 0.0) << shown(slider);
    EXPECT_EQ(value[QStringLiteral("maximum")].toDouble(), 0.1) << shown(slider);
    EXPECT_EQ(value[QStringLiteral("increment")].toDouble(), 0.001) << shown(slider);
    // Nothing a user can reach is an unnamed filler.
    for (const QJsonValue& node : tree_) {
        if (ScreenReader::hasState(node.toObject(), QStringLiteral("focusable"))) {
            EXPECT_FALSE(node[QStringLiteral("name")].toString().isEmpty()) << shown(node);
        }
    }
}

TEST_F(AccessibilityE2E, TabGoesThroughTheControlsPastTheHiddenButton) {
    x_->focus(window_);
    ASSERT_TRUE(until([&] { return focused() == kList; })) << shown(tree_);
    const QStringList expected{QStringLiteral("Автоматически переходить на следующий файл"),
                               QStringLiteral("Крутить все файлы в цикле"),
                               QStringLiteral("Очистить список"),
                               QStringLiteral("Добавить в список..."),
                               kPlay,
                               kSlider,
                               kList};
    for (const QString& next : expected) {
        x_->xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        EXPECT_TRUE(until([&] { return focused() == next; }))
            << next.toStdString() << " expected, " << focused().toStdString() << " has it";
    }
}

// The play button pressed as a screen reader presses it: the pause button takes its place, and
// the reader is told. The slider then follows the file, is told of at most twice a second, and
// seeks when its value is set, playing or paused.
TEST_F(AccessibilityE2E, PlayingShowsThePauseButtonAndTheSliderReadsAndSeeks) {
    const QString showingChanged = QStringLiteral("object:state-changed:showing");
    const QStringList valueChanged{QStringLiteral("object:property-change:accessible-value"),
                                   QStringLiteral("object:value-changed")};
    ASSERT_TRUE(reader_->listen(
        QStringList{showingChanged, QStringLiteral("object:state-changed:selected")} +
        valueChanged))
        << reader_->problem().toStdString();
    ASSERT_TRUE(reader_->doAction(object(QStringLiteral("button"), kPlay), QStringLiteral("Press")))
        << reader_->problem().toStdString();
    ASSERT_TRUE(until([&] { return showing(QStringLiteral("button"), kPause); })) << shown(tree_);
    EXPECT_FALSE(showing(QStringLiteral("button"), kPlay)) << shown(tree_);
    ASSERT_TRUE(pictureIs(Picture::Red)) << nameOf(picture());
    // The file's length, and the position moving on.
    ASSERT_TRUE(until([&] { return sliderValue() > 0.5; })) << shown(tree_);
    const QJsonObject slider = object(QStringLiteral("slider"), kSlider);
    const double length = slider[QStringLiteral("value")][QStringLiteral("maximum")].toDouble();
    EXPECT_NEAR(length, Clips::kHalvesS, 0.2);
    // The time as the slider's tooltip shows it, in whole seconds.
    const QString of = QStringLiteral(" из 0:00:%1").arg(int(length), 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(slider[QStringLiteral("description")].toString().endsWith(of)) << shown(slider);
    const QJsonArray told = reader_->events();
    EXPECT_FALSE(eventsOf(told, showingChanged, kPause).isEmpty()) << shown(told);
    EXPECT_FALSE(eventsOf(told, showingChanged, kPlay).isEmpty()) << shown(told);

    // Over some seconds of playing, the value changes are told a few times a second at most.
    double from = 0;
    reader_->events(&from);
    const double atStart = sliderValue();
    ASSERT_TRUE(until([&] { return sliderValue() > atStart + 3.0; })) << shown(tree_);
    double to = 0;
    const QJsonArray playing = reader_->events(&to);
    int valueEvents = 0;
    for (const QString& type : valueChanged)
        valueEvents += int(eventsOf(playing, type, kSlider).size());
    EXPECT_GE(valueEvents, 3) << shown(playing);
    // Two a second are told; a reader kept waiting by a busy machine may take a few late ones
    // in the same while. Each tick told would be ten a second.
    EXPECT_LE(valueEvents, int((to - from) * 3) + 2) << "over " << to - from << " s";
    std::cerr << "slider value changes told while playing: " << valueEvents << " in " << to - from
              << " s (the position timer moves it 10 times a second)\n";

    // Setting the value seeks, and playing goes on from there.
    ASSERT_TRUE(reader_->setValue(slider, 15.0)) << reader_->problem().toStdString();
    ASSERT_TRUE(pictureIs(Picture::Blue)) << nameOf(picture());
    ASSERT_TRUE(until([&] { return sliderValue() > 15.5; })) << shown(tree_);
    EXPECT_LT(sliderValue(), 19.0);
    // Paused, the value set stays.
    ASSERT_TRUE(
        reader_->doAction(object(QStringLiteral("button"), kPause), QStringLiteral("Press")));
    ASSERT_TRUE(until([&] { return showing(QStringLiteral("button"), kPlay); }));
    ASSERT_TRUE(reader_->setValue(object(QStringLiteral("slider"), kSlider), 4.0));
    ASSERT_TRUE(pictureIs(Picture::Red)) << nameOf(picture());
    ASSERT_TRUE(until([&] {
        return object(QStringLiteral("slider"), kSlider)[QStringLiteral("description")]
                   .toString() == QStringLiteral("0:00:04") + of;
    })) << shown(tree_);
    EXPECT_EQ(sliderValue(), 4.0);
    EXPECT_TRUE(showing(QStringLiteral("button"), kPlay));

    // Next from the desktop's controls, while paused: the next item is the current one, paused,
    // and the reader hears it selected.
    reader_->events();
    ASSERT_EQ(bus_->run(QStringLiteral("playerctl"),
                        {QStringLiteral("--player=tarnwick"), QStringLiteral("next")})
                  .exitCode,
              0);
    ASSERT_TRUE(pictureIs(Picture::Lime)) << nameOf(picture());
    QJsonArray selected;
    ASSERT_TRUE(until([&] {
        for (const QJsonValue& e : reader_->events())
            selected.append(e);
        return !eventsOf(selected, QStringLiteral("object:state-changed:selected"), clips_->green())
                    .isEmpty();
    })) << shown(selected);
    EXPECT_TRUE(showing(QStringLiteral("button"), kPlay));
    EXPECT_EQ(sliderValue(), 0.0);
}

} // namespace
