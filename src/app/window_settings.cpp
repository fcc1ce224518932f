// The window's remembered state; see window_settings.h.
#include "app/window_settings.h"

#include <QEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

#include "app/damaged_file.h"
#include "app/edge_split.h"
#include "app/error_report.h"
#include "app/main_window.h"
#include "app/page_control.h"
#include "app/radio_group.h"
#include "app/reading_aids.h"
#include "app/zoom.h"
#include "archive/content_search.h"
#include "base/value.h"
#include "browse/web_browser.h"

namespace zenta {
namespace {

// Each change restarts the single-shot saveSoon_ timer, so a burst of changes (a window drag sends
// many Move events) ends in one Save 250 ms after the last of them.
constexpr int kSaveDelayMs = 250;
// No screen is wider or taller: a tree or grid larger than this is damage.
constexpr int kLongestEdge = 16384;

// QSettings in INI format files a key such as "window/geometry" as geometry under a [window]
// section.
const QString kGeometry = QStringLiteral("window/geometry");
const QString kPage = QStringLiteral("window/page");
const QString kTreeShown = QStringLiteral("window/tree");
const QString kTreeWidth = QStringLiteral("window/treeWidth");
const QString kGridHeight = QStringLiteral("window/gridHeight");
const QString kSearchKind = QStringLiteral("search/kind");
const QString kListing = QStringLiteral("listing/kind");  // "forum" or "search"
const QString kForumPath = QStringLiteral("listing/forum");
const QString kSearchWords = QStringLiteral("listing/words");
const QString kTopic = QStringLiteral("page/topic");  // the topic the info view shows
const QString kBrowserZoom = QStringLiteral("zoom/browser");
const QString kInfoZoom = QStringLiteral("zoom/info");

// The file, once a copy Qt cannot read is out of its way.
QString Readable(const QString& file) {
    // A throwaway QSettings only tests whether the file parses; a missing file reports NoError,
    // not FormatError. The same path is returned either way, so settings_ opens whatever is at
    // that path once SetAsideDamaged has run.
    if (QSettings(file, QSettings::IniFormat).status() == QSettings::FormatError) SetAsideDamaged(file);
    return file;
}

// A whole number read back, or `fallback` when the stored value is none or out of range.
int ReadInt(const QSettings& settings, const QString& key, int low, int high, int fallback) {
    bool ok = false;
    // A missing key gives an invalid QVariant, whose toInt sets ok to false. With low 1 and
    // fallback 0, a stored "0" or "-5" returns 0 as well.
    const int value = settings.value(key).toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

// The captions from the tree's top down to `node`.
QStringList PathOf(const QTreeWidgetItem* node) {
    QStringList path;
    // The walk goes upward from the node and prepends at each level, so forum "B" under "A" gives
    // ["A", "B"]. Only column 0 counts.
    for (; node; node = node->parent()) path.prepend(node->text(0));
    return path;
}

// The path is followed one caption at a time, first among the top-level items and then among
// children. Among siblings with the same caption the first one wins. The result is nullptr as soon
// as a caption has no match, and also for an empty path.
QTreeWidgetItem* NodeAt(QTreeWidget* tree, const QStringList& path) {
    QTreeWidgetItem* node = nullptr;
    for (const QString& caption : path) {
        const int count = node ? node->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* child = node ? node->child(i) : tree->topLevelItem(i);
            if (child->text(0) == caption) next = child;
        }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

}  // namespace

QString WindowSettings::DefaultFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/zenta/zenta.conf");
}

WindowSettings::WindowSettings(Tindex& window, const QString& file)
    : QObject(&window), window_(window), settings_(Readable(file), QSettings::IniFormat) {
    saveSoon_.setSingleShot(true);
    saveSoon_.setInterval(kSaveDelayMs);
    connect(&saveSoon_, &QTimer::timeout, this, [this] { Save(); });
}

bool WindowSettings::Restore() {
    // While this is true, the event filter starts no save.
    restoring_ = true;
    // restoreGeometry fails on the empty array of a first run, which makes Restore return false.
    const bool placed = window_.restoreGeometry(settings_.value(kGeometry).toByteArray());
    // Out-of-range pages fall back to the first: with 3 tabs, a stored 5 gives 0.
    window_.PageControl1->setCurrentIndex(ReadInt(settings_, kPage, 0, window_.PageControl1->count() - 1, 0));
    const QString tree = settings_.value(kTreeShown).toString();
    // Only the strings QSettings writes for a bool are accepted. Anything else leaves the tree as
    // it is.
    if (tree == QLatin1String("true") || tree == QLatin1String("false")) {
        window_.TreeView1->setVisible(tree == QLatin1String("true"));
    }
    // A result of 0 means nothing usable was stored, and the edge is then left alone.
    if (const int width = ReadInt(settings_, kTreeWidth, 1, kLongestEdge, 0)) window_.treeSplit->SetEdge(width);
    if (const int height = ReadInt(settings_, kGridHeight, 1, kLongestEdge, 0)) window_.gridSplit->SetEdge(height);
    window_.RadioGroup1->SetItemIndex(ReadInt(settings_, kSearchKind, 0, window_.RadioGroup1->Count() - 1, 0));
    for (auto [key, zoom] : {std::pair{kBrowserZoom, window_.aids->browserZoom}, {kInfoZoom, window_.aids->infoZoom}}) {
        bool ok = false;
        const double factor = settings_.value(key).toDouble(&ok);
        // The factor is set only when it is finite and differs from the current one.
        if (ok && std::isfinite(factor) && factor != zoom->Factor()) zoom->SetFactor(factor);
    }
    RestoreListing();
    RestoreTopic();
    restoring_ = false;
    // Watch connects only now, so the restore's own changes schedule no saves.
    Watch();
    return placed;
}

void WindowSettings::RestoreListing() {
    const QString kind = settings_.value(kListing).toString();
    CallReported([&] {
        if (kind == QLatin1String("forum")) {
            QTreeWidgetItem* node = NodeAt(window_.TreeView1, settings_.value(kForumPath).toStringList());
            if (!node) return;  // the archive changed: the forum is gone
            for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) up->setExpanded(true);
            window_.TreeView1->setCurrentItem(node);
            // setCurrentItem emits no itemClicked, so the click handler is called directly to list
            // the forum.
            window_.TreeView1Click(window_.TreeView1);
        } else if (kind == QLatin1String("search")) {
            // The search kind was restored above, so the check below sees the remembered kind.
            window_.Edit2->setText(settings_.value(kSearchWords).toString());
            // A content search runs again only with its index: no question, and no long
            // reading of every text, before the window shows.
            if (window_.RadioGroup1->ItemIndex() == 2 && !ContentIndexReady(window_.ADOConnection1)) return;
            window_.SpeedButton2Click(window_.SpeedButton2);
        }
    });
}

void WindowSettings::RestoreTopic() {
    bool ok = false;
    // A missing or non-numeric value leaves ok false.
    const qlonglong topic = settings_.value(kTopic).toLongLong(&ok);
    // A topic no longer in the archive leaves the info view as start-up left it.
    if (ok && topic > 0) CallReported([&] { window_.ShowTopic(Value::Integer(topic)); });
}

void WindowSettings::Watch() {
    window_.installEventFilter(this);
    auto later = [this] { saveSoon_.start(); };
    connect(window_.PageControl1, &QTabWidget::currentChanged, this, later);
    // Each of these menu actions schedules a save when triggered.
    for (QAction* item : {window_.N1, window_.N2, window_.N3}) connect(item, &QAction::triggered, this, later);
    for (QRadioButton* kind : window_.RadioGroup1->findChildren<QRadioButton*>()) {
        // toggled fires for the button turned off and for the one turned on; the restarted timer
        // merges both into one save.
        connect(kind, &QRadioButton::toggled, this, later);
    }
    connect(window_.aids->browserZoom, &ViewZoom::changed, this, later);
    connect(window_.aids->infoZoom, &ViewZoom::changed, this, later);
    // An edge is kept as the user leaves it; the width a narrow window squeezes it to is not.
    connect(window_.treeSplit, &QSplitter::splitterMoved, this,
            [this] { RememberEdge(kTreeWidth, window_.treeSplit->Edge()); });
    connect(window_.gridSplit, &QSplitter::splitterMoved, this,
            [this] { RememberEdge(kGridHeight, window_.gridSplit->Edge()); });
    // itemClicked comes only from a user's click, so the programmatic selection in RestoreListing
    // is not written back.
    connect(window_.TreeView1, &QTreeWidget::itemClicked, this, [this] { RememberForum(); });
    connect(window_.SpeedButton2, &QToolButton::clicked, this, [this] { RememberSearch(); });
    // The info view finishes loading the page ShowTopic gave it, or a page a link led to.
    connect(window_.listinfo, &QWebEngineView::loadFinished, this, [this] { RememberTopic(); });
}

bool WindowSettings::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        // The filter never consumes an event: the base class's answer is always returned.
        if (!restoring_) saveSoon_.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowSettings::RememberEdge(const QString& key, int place) {
    // The edge is stored in memory at once but reaches disk only with the next Save, which the
    // timer brings.
    settings_.setValue(key, place);
    saveSoon_.start();
}

void WindowSettings::RememberForum() {
    if (!window_.TreeView1->currentItem()) return;
    settings_.setValue(kListing, QStringLiteral("forum"));
    settings_.setValue(kForumPath, PathOf(window_.TreeView1->currentItem()));
    // A forum choice is written at once, together with everything Save gathers.
    Save();
}

void WindowSettings::RememberSearch() {
    settings_.setValue(kListing, QStringLiteral("search"));
    settings_.setValue(kSearchWords, window_.Edit2->text());
    Save();
}

void WindowSettings::RememberTopic() {
    // Nothing is written when no topic is shown or the topic is unchanged, as when a link loads
    // another page while shownTopic stays the same.
    if (window_.shownTopic <= 0 || settings_.value(kTopic).toLongLong() == window_.shownTopic) return;
    settings_.setValue(kTopic, static_cast<qlonglong>(window_.shownTopic));
    Save();
}

void WindowSettings::Save() {
    // Stopping the timer keeps a pending delayed save from repeating this one.
    saveSoon_.stop();
    settings_.setValue(kGeometry, window_.saveGeometry());
    settings_.setValue(kPage, window_.PageControl1->currentIndex());
    // isHidden reflects the tree's own setting; isVisible would read false whenever the window
    // itself is hidden, for example during a Hide event.
    settings_.setValue(kTreeShown, !window_.TreeView1->isHidden());
    settings_.setValue(kSearchKind, window_.RadioGroup1->ItemIndex());
    settings_.setValue(kBrowserZoom, window_.aids->browserZoom->Factor());
    settings_.setValue(kInfoZoom, window_.aids->infoZoom->Factor());
    // sync writes the file now rather than when QSettings is destroyed, so a killed program keeps
    // the latest state.
    settings_.sync();
}

}  // namespace zenta
