// The window on the million-topic board, as a user meets it: start-up (process start to the
// window shown with its tree built), a click on the largest forum until its first rows are
// painted and until the grid has counted them all, its scroll bar dragged to the end until the
// last rows are painted, paging through the whole forum (the rows the grid then holds), the
// same for a title search of a common word, and a click on its busiest topic until the info
// view reports the page loaded (beside the engine loading the same page from a file). Prints
// one JSON object; run it with QT_QPA_PLATFORM=offscreen (and, as root,
// QTWEBENGINE_DISABLE_SANDBOX=1). Each run is one start-up, so bench/run starts it several
// times and takes the medians.
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <QTreeWidget>
#include <QWebEngineSettings>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/main_window.h"
#include "app/page_control.h"
#include "app/radio_group.h"
#include "app/topic_list_model.h"
#include "archive/query.h"
#include "archive/topic_list.h"
#include "browse/page_scheme.h"
#include "browse/web_browser.h"
#include "render/topic_page.h"
#include "support/bench_archive.h"
#include "support/bench_window.h"

namespace {

using zenta::bench::Clock;
using zenta::bench::Median;
using zenta::bench::MillisecondsSince;

// Milliseconds since the kernel started this process (clock ticks of 10 ms).
double MillisecondsSinceProcessStart() {
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // Field 22, start time in ticks after boot; the fields after the command's ")" are plain.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 22; ++i) fields >> field;
    long long startTicks = 0;
    fields >> startTicks;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6) -
           static_cast<double>(startTicks) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The peak resident size of this process so far, in MB.
double PeakMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// The resident size now of the web engine's processes (every descendant of this one), in MB.
double EngineMegabytes() {
    const std::vector<std::pair<pid_t, pid_t>> parents = zenta::bench::ProcessParents();
    std::vector<pid_t> family = {getpid()};
    double megabytes = 0;
    for (size_t i = 0; i < family.size(); ++i)
        for (const auto& [process, parent] : parents)
            if (parent == family[i]) {
                family.push_back(process);
                std::ifstream status("/proc/" + std::to_string(process) + "/status");
                for (std::string line; std::getline(status, line);)
                    if (line.rfind("VmRSS:", 0) == 0) megabytes += std::stod(line.substr(6)) / 1024;
            }
    return megabytes;
}

// Until the grid has counted every row and its scroll bar's range (with a page, in rows or in
// pixels) spans them all.
void WaitUntilTheScrollBarSpansEveryRow(zenta::Tindex& window) {
    QScrollBar* bar = window.DBGrid1->verticalScrollBar();
    while (!window.DataSource1->Counted() || bar->maximum() + bar->pageStep() < window.DataSource1->rowCount())
        QCoreApplication::processEvents();
}

// A click that fills the grid, five times: the medians of the time until its first rows are
// painted and until the scroll bar spans every row, and the first click's own time (a forum's
// first finds the authors without a member row); -1 when the grid stays empty.
struct ClickFigures {
    double firstRowsMs = -1;
    double countedMs = -1;
    double firstClickMs = -1;  // the first of the five, to its first rows
    int rowsAtFirstPaint = 0;  // the rows the grid spanned when its first rows were painted
};

ClickFigures TimeClicks(zenta::Tindex& window, const std::function<void()>& click) {
    std::vector<double> firstRows, counted;
    int rowsAtFirstPaint = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        click();
        window.DBGrid1->viewport()->repaint();
        rowsAtFirstPaint = window.DataSource1->rowCount();
        if (rowsAtFirstPaint == 0) return {};
        firstRows.push_back(MillisecondsSince(start));
        WaitUntilTheScrollBarSpansEveryRow(window);
        counted.push_back(MillisecondsSince(start));
    }
    return {Median(firstRows), Median(counted), firstRows.front(), rowsAtFirstPaint};
}

// The grid's scroll bar dragged to its end until the last rows are painted; -1 when they are
// not the list's last rows.
struct ScrollFigures {
    double endMs = -1;
    int rows = 0;
};

ScrollFigures ScrollToEnd(zenta::Tindex& window) {
    QScrollBar* bar = window.DBGrid1->verticalScrollBar();
    bar->setValue(0);
    window.DBGrid1->viewport()->repaint();
    const auto start = Clock::now();
    bar->setValue(bar->maximum());
    window.DBGrid1->viewport()->repaint();
    ScrollFigures figures{MillisecondsSince(start), window.DataSource1->rowCount()};
    const QModelIndex last = window.DataSource1->index(figures.rows - 1, 0);
    if (!window.DBGrid1->viewport()->rect().contains(window.DBGrid1->visualRect(last))) {
        std::cerr << "the scroll bar's end does not show the last row\n";
        figures.endMs = -1;
    }
    return figures;
}

QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& caption) {
    const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

}  // namespace

int main(int argc, char** argv) {
    zenta::RegisterPageScheme();
    QApplication app(argc, argv);
    const zenta::bench::CachedBoard& board = zenta::bench::MillionTopicBoard();

    // Start-up, as RunProgram does it: the window on the board named, its start-up, shown.
    zenta::Tindex window(QString::fromStdString(board.path), {}, nullptr);
    zenta::index = &window;
    // Watches the info view from its first navigation on, so later loads are told apart.
    QSignalSpy loaded(window.listinfo, &QWebEngineView::loadFinished);
    if (!zenta::bench::StartAndShow(window, board.path)) return 1;
    const double startup = MillisecondsSinceProcessStart();
    const double startupPeak = PeakMegabytes();
    const double startupEngine = EngineMegabytes();

    // The forum click until its first rows are painted in the grid, five times, and until the
    // grid has counted every row (the scroll bar spans them all).
    window.PageControl1->setCurrentWidget(window.TabSheet2);
    QTreeWidgetItem* forum = FindNode(window.TreeView1, QString::fromStdString(board.facts.largestForum));
    if (!forum) {
        std::cerr << "no node for the largest forum\n";
        return 1;
    }
    window.TreeView1->setCurrentItem(forum);
    const ClickFigures listing = TimeClicks(window, [&] { window.TreeView1Click(window.TreeView1); });
    if (listing.firstRowsMs < 0) return 1;
    const ScrollFigures forumScroll = ScrollToEnd(window);
    if (forumScroll.endMs < 0) return 1;

    // Scrolling through the whole list, a block of rows at a time so that every block is
    // painted: what the grid then holds.
    const int rows = window.DataSource1->rowCount();
    const auto pagingStart = Clock::now();
    for (int row = 0; row < rows; row += static_cast<int>(zenta::TopicWindow::kBlockRows)) {
        window.DBGrid1->scrollTo(window.DataSource1->index(row, 0), QAbstractItemView::PositionAtTop);
        window.DBGrid1->viewport()->repaint();
    }
    const double paging = MillisecondsSince(pagingStart);
    const int rowsHeld = window.DataSource1->RowsHeld();
    const double scrollPeak = PeakMegabytes();

    // A title search of a common word: its first rows, its count, its end.
    window.RadioGroup1->SetItemIndex(0);
    window.Edit2->setText(QStringLiteral("数据库"));
    const ClickFigures search = TimeClicks(window, [&] { window.SpeedButton2Click(window.SpeedButton2); });
    if (search.firstRowsMs < 0) return 1;
    const ScrollFigures searchScroll = ScrollToEnd(window);
    if (searchScroll.endMs < 0) return 1;
    window.TreeView1Click(window.TreeView1);
    WaitUntilTheScrollBarSpansEveryRow(window);

    // The busiest topic's row clicked until the info view has loaded its page, five times.
    int busiest = -1;
    for (int row = 0; row < rows && busiest < 0; ++row)
        if (window.DataSource1->TopicId(row).integer() == board.facts.busiestTopic) busiest = row;
    if (busiest < 0) {
        std::cerr << "the busiest topic is not in the largest forum's list\n";
        return 1;
    }
    window.DBGrid1->setCurrentIndex(window.DataSource1->index(busiest, 0));
    if (loaded.isEmpty() && !loaded.wait(20000)) return 1;  // the page navigated at start-up
    std::vector<double> pages;
    for (int i = 0; i < 5; ++i) {
        loaded.clear();
        const auto start = Clock::now();
        window.DBGrid1CellClick(window.DBGrid1);
        if (!loaded.wait(60000) || !loaded.constFirst().constFirst().toBool()) {
            std::cerr << "the topic page did not load\n";
            return 1;
        }
        pages.push_back(MillisecondsSince(start));
    }

    const double browsePeak = PeakMegabytes();
    const double engine = EngineMegabytes();

    // The anchor: the engine alone loading the same page from a file, in a plain view.
    const std::string file = zenta::bench::CacheFolder() + "/busiest-topic.html";
    {
        zenta::Query row(&window.ADOConnection1);
        zenta::OpenTopicRow(row, window.ADOConnection1, board.facts.busiestTopic);
        std::ofstream(file, std::ios::binary)
            << "<meta charset=\"gb18030\">" << zenta::MakeTopicPage(window.ADOConnection1, zenta::ReadTopicRow(row));
    }
    QWebEngineView plain;
    plain.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    plain.resize(window.listinfo->size());
    plain.show();
    QSignalSpy plainLoaded(&plain, &QWebEngineView::loadFinished);
    std::vector<double> filePages;
    for (int i = 0; i < 5; ++i) {
        plainLoaded.clear();
        const auto start = Clock::now();
        plain.load(QUrl::fromLocalFile(QString::fromStdString(file)));
        if (!plainLoaded.wait(60000)) return 1;
        filePages.push_back(MillisecondsSince(start));
    }
    std::filesystem::remove(file);

    std::cout << "{\"startup_ms\":" << startup << ",\"startup_peak_MB\":" << startupPeak
              << ",\"startup_engine_MB\":" << startupEngine << ",\"first_rows_ms\":" << listing.firstRowsMs
              << ",\"counted_ms\":" << listing.countedMs << ",\"first_click_ms\":" << listing.firstClickMs
              << ",\"rows_at_first_paint\":" << listing.rowsAtFirstPaint << ",\"scroll_end_ms\":" << forumScroll.endMs
              << ",\"scrolled_rows\":" << rows << ",\"paging_ms\":" << paging << ",\"rows_held\":" << rowsHeld
              << ",\"scroll_peak_MB\":" << scrollPeak << ",\"search_first_rows_ms\":" << search.firstRowsMs
              << ",\"search_counted_ms\":" << search.countedMs
              << ",\"search_rows_at_first_paint\":" << search.rowsAtFirstPaint
              << ",\"search_scroll_end_ms\":" << searchScroll.endMs << ",\"search_rows\":" << searchScroll.rows
              << ",\"page_loaded_ms\":" << Median(pages) << ",\"page_file_ms\":" << Median(filePages)
              << ",\"browse_peak_MB\":" << browsePeak << ",\"engine_MB\":" << engine << "}\n";
    return 0;
}
