// The window's remembered state: the first run's defaults, a change kept at once (as if the
// program were killed next), the whole state carried to a new window made from the same
// settings, the edges the user dragged, and damaged settings that start the window with its
// defaults.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include "app/page_control.h"
#include "app/radio_group.h"
#include "app/reading_aids.h"
#include "app/window_settings.h"
#include "app/zoom.h"
#include "browse/web_browser.h"
#include "support/scoped_environment.h"
#include "ui_test_support.h"

using namespace zenta;
using namespace zenta::test;

namespace {

// Settings in a folder of their own, as XDG_CONFIG_HOME gives them to the program.
struct ConfigHome {
    ConfigHome() { environment.Set("XDG_CONFIG_HOME", home.path()); }
    QString File() const { return WindowSettings::DefaultFile(); }
    TempDir home;
    ScopedEnvironment environment;
};

QVariant Stored(const QString& file, const QString& key) { return QSettings(file, QSettings::IniFormat).value(key); }

// Brings the window to the state kept in `config` and shows it with the Legman page on top.
void ShowLegmanPage(Tindex& window, const ConfigHome& config) {
    (new WindowSettings(window, config.File()))->Restore();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SelectPageByUser(window, 1);
}

// Drags the edge behind `part` (right of it or under it) by `by` pixels, with the mouse on the
// window as the user does.
void DragEdge(Tindex& window, QWidget* part, Qt::Orientation orientation, int by) {
    const bool across = orientation == Qt::Horizontal;
    const QPoint from = part->mapTo(
        &window, across ? QPoint(part->width(), part->height() / 2) : QPoint(part->width() / 2, part->height()));
    const QPoint to = from + (across ? QPoint(by, 0) : QPoint(0, by));
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, from);
    QTest::mouseMove(window.windowHandle(), (from + to) / 2);
    QTest::mouseMove(window.windowHandle(), to);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, to);
}

// Where the tree, the grid and the info view of the Legman page lie.
struct Parts {
    int tree, page, grid, info;
    bool operator==(const Parts&) const = default;
};

Parts LaidOut(const Tindex& w) {
    return {w.TreeView1->width(), w.PageControl1->mapTo(&w, QPoint()).x(), w.DBGrid1->height(),
            w.listinfo->mapTo(w.TabSheet2, QPoint()).y()};
}

// The design: the tree 209 wide against the page, the grid 177 high with a 4-pixel gap over the
// info view.
const Parts kDesign{209, 209, 177, 181};

char* toString(const Parts& p) {
    return QTest::toString(
        QStringLiteral("tree %1 (page at %2), grid %3 (info at %4)").arg(p.tree).arg(p.page).arg(p.grid).arg(p.info));
}

}  // namespace

class WindowSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void firstRunKeepsTheDesignAndAChangeIsKeptAtOnce();
    void aNewWindowTakesTheWholeState();
    void draggedEdgesAreKeptAndGrowthGoesToThePages();
    void damagedSettingsStartWithTheDefaults();
};

void WindowSettingsTest::firstRunKeepsTheDesignAndAChangeIsKeptAtOnce() {
    ConfigHome config;
    QCOMPARE(config.File(), QString::fromStdString(config.home.File("zenta/zenta.conf")));
    StartedWindow started;
    Tindex& w = *started.window;
    auto* settings = new WindowSettings(w, config.File());
    QVERIFY(!settings->Restore());
    QCOMPARE(w.size(), QSize(742, 558));
    QCOMPARE(w.PageControl1->currentIndex(), 0);
    w.show();
    // Nothing is closed or saved by hand: the file has each change soon after it.
    w.aids->browserZoom->ZoomIn();
    QTRY_COMPARE(Stored(config.File(), QStringLiteral("zoom/browser")).toDouble(), 1.1);
    SelectPageByUser(w, 2);
    QTRY_COMPARE(Stored(config.File(), QStringLiteral("window/page")).toInt(), 2);
    SelectPageByUser(w, 1);
    QTRY_COMPARE(LaidOut(w), kDesign);
}

void WindowSettingsTest::aNewWindowTakesTheWholeState() {
    ConfigHome config;
    {
        StartedWindow started(kForumWithTopics);
        Tindex& w = *started.window;
        (new WindowSettings(w, config.File()))->Restore();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(900, 640);
        SelectPageByUser(w, 1);
        w.N2->trigger();
        w.RadioGroup1->SetItemIndex(1);
        w.Edit2->setText(QStringLiteral("Tom"));
        w.SpeedButton2->click();
        // The topic read last: the second row, 11 "第十一".
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {},
                          w.DBGrid1->visualRect(w.DBGrid1->model()->index(1, 0)).center());
        QVERIFY(WaitForLoad(w.listinfo));
        QTRY_COMPARE(Stored(config.File(), QStringLiteral("page/topic")).toLongLong(), 11);
        w.aids->infoZoom->SetFactor(1.5);
        w.aids->browserZoom->ZoomOut();
        QTRY_COMPARE(Stored(config.File(), QStringLiteral("zoom/browser")).toDouble(), 0.9);
        QTRY_COMPARE(Stored(config.File(), QStringLiteral("window/geometry")).toByteArray(), w.saveGeometry());
    }
    StartedWindow started(kForumWithTopics);
    Tindex& w = *started.window;
    QVERIFY((new WindowSettings(w, config.File()))->Restore());
    w.show();
    QCOMPARE(w.size(), QSize(900, 640));
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    QVERIFY(w.TreeView1->isHidden());
    QCOMPARE(w.RadioGroup1->ItemIndex(), 1);
    QCOMPARE(w.Edit2->text(), QStringLiteral("Tom"));
    QVERIFY(w.DBGrid1->isVisible());
    QCOMPARE(w.DBGrid1->model()->rowCount(), 3);
    QCOMPARE(w.aids->infoZoom->Factor(), 1.5);
    QCOMPARE(w.aids->browserZoom->Factor(), 0.9);
    QCOMPARE(w.shownTopic, std::int64_t(11));
    QTRY_VERIFY(PageText(w.listinfo).contains(QStringLiteral("body of eleven")));

    // The last forum clicked is listed again; maximized stays maximized.
    w.N1->trigger();
    ClickForum(w, QStringLiteral("综合讨论"));
    w.showMaximized();
    QTRY_VERIFY(Stored(config.File(), QStringLiteral("listing/kind")).toString() == QLatin1String("forum"));
    QTRY_COMPARE(Stored(config.File(), QStringLiteral("window/geometry")).toByteArray(), w.saveGeometry());
    StartedWindow again(kForumWithTopics);
    QVERIFY((new WindowSettings(*again.window, config.File()))->Restore());
    again.window->show();
    QVERIFY(again.window->isMaximized());
    QCOMPARE(again.window->TreeView1->currentItem()->text(0), QStringLiteral("综合讨论"));
    QCOMPARE(again.window->DBGrid1->model()->rowCount(), 3);
}

void WindowSettingsTest::draggedEdgesAreKeptAndGrowthGoesToThePages() {
    ConfigHome config;
    const Parts dragged{269, 269, 227, 231};
    {
        StartedWindow started;
        Tindex& w = *started.window;
        ShowLegmanPage(w, config);
        QTRY_COMPARE(LaidOut(w), kDesign);
        DragEdge(w, w.TreeView1, Qt::Horizontal, 60);
        DragEdge(w, w.DBGrid1, Qt::Vertical, 50);
        QCOMPARE(LaidOut(w), dragged);
        QTRY_COMPARE(Stored(config.File(), QStringLiteral("window/treeWidth")).toInt(), 269);
        QTRY_COMPARE(Stored(config.File(), QStringLiteral("window/gridHeight")).toInt(), 227);
    }
    StartedWindow started;
    Tindex& w = *started.window;
    ShowLegmanPage(w, config);
    QTRY_COMPARE(LaidOut(w), dragged);
    // The tree hidden and shown again comes back at the width the user gave it.
    w.N2->trigger();
    QTRY_COMPARE(w.PageControl1->mapTo(&w, QPoint()).x(), 0);
    w.N1->trigger();
    QTRY_COMPARE(LaidOut(w), dragged);
    // A taller, wider window gives its growth to the page and the info view.
    const int infoHeight = w.listinfo->height();
    w.resize(w.width() + 100, w.height() + 80);
    QTRY_COMPARE(w.listinfo->height(), infoHeight + 80);
    QCOMPARE(LaidOut(w), dragged);
}

void WindowSettingsTest::damagedSettingsStartWithTheDefaults() {
    struct Case {
        const char* name;
        QByteArray content;
        bool setAside;
    };
    const Case cases[] = {
        {"unreadable: a section never closed", "[window\ngeometry=1\n", true},
        {"binary junk", QByteArray("\xff\xfe\x00\x01\n[\x80\x81\n=\n", 11), true},
        {"values that do not fit",
         "[window]\ngeometry=@ByteArray(not a geometry)\npage=7\ntree=maybe\ntreeWidth=99999999\ngridHeight=-5\n"
         "[search]\nkind=-3\n"
         "[zoom]\nbrowser=nan\ninfo=abc\n[listing]\nkind=forum\nforum=no, such, forum\n[page]\ntopic=-4\n",
         false},
        {"a search kind past the last item", "[search]\nkind=3\n", false},
        {"a topic no longer in the archive", "[page]\ntopic=99\n", false},
    };
    for (const Case& c : cases) {
        ConfigHome config;
        QDir().mkpath(QFileInfo(config.File()).path());
        QFile file(config.File());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();

        StartedWindow started;
        Tindex& w = *started.window;
        QVERIFY2(!(new WindowSettings(w, config.File()))->Restore(), c.name);
        QVERIFY2(started.messages.messages.empty(), c.name);
        QVERIFY2(w.size() == QSize(742, 558), c.name);
        QVERIFY2(w.PageControl1->currentIndex() == 0, c.name);
        QVERIFY2(w.TreeView1->isHidden(), c.name);
        QVERIFY2(w.RadioGroup1->ItemIndex() == 0, c.name);
        QVERIFY2(w.aids->browserZoom->Factor() == 1.0 && w.aids->infoZoom->Factor() == 1.0, c.name);
        QVERIFY2(w.Panel1->isVisibleTo(w.TabSheet2), c.name);
        QVERIFY2(w.shownTopic == 0, c.name);
        w.show();
        SelectPageByUser(w, 1);
        QTRY_VERIFY2(LaidOut(w) == kDesign, c.name);
        // Nothing is lost: a file Qt cannot read is kept beside the new one.
        QFile aside(config.File() + QStringLiteral(".damaged"));
        QVERIFY2(aside.exists() == c.setAside, c.name);
        if (c.setAside) {
            QVERIFY2(aside.open(QIODevice::ReadOnly) && aside.readAll() == c.content, c.name);
        }
    }
}

ZENTA_UI_TEST_MAIN(WindowSettingsTest)
#include "window_settings_test.moc"
