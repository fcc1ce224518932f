// The busiest topic's page in the window's info view, on the million-topic board: from the
// call a row click makes (ShowTopic) until the first screen is painted (the title row and the
// first reply rows on screen, as grabbed from the view) and until the view reports the page
// loaded, beside the engine alone loading the same bytes from a file; then the memory of the
// window and the engine's processes while the busiest page is shown 20 times among 200
// ordinary pages. Medians (of seven first paints, five loads); the first showing after start-up is also given alone.
// Prints one JSON object (each sample and each process's memory go to stderr); run it with
// QT_QPA_PLATFORM=offscreen (and, as root, QTWEBENGINE_DISABLE_SANDBOX=1).
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineSettings>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/main_window.h"
#include "app/page_control.h"
#include "archive/query.h"
#include "archive/topic_list.h"
#include "browse/info_view_loader.h"
#include "browse/page_scheme.h"
#include "browse/web_browser.h"
#include "render/topic_page.h"
#include "support/bench_archive.h"
#include "support/bench_window.h"

namespace {

using zenta::bench::Clock;
using zenta::bench::Median;
using zenta::bench::MillisecondsSince;

// This process and every descendant (the engine's processes), each with what it is.
struct Process {
    pid_t id;
    std::string kind;
};

std::vector<Process> Family() {
    const std::vector<std::pair<pid_t, pid_t>> parents = zenta::bench::ProcessParents();
    std::vector<Process> family = {{getpid(), "window"}};
    for (size_t i = 0; i < family.size(); ++i)
        for (const auto& [process, parent] : parents)
            if (parent == family[i].id) {
                std::ifstream commandFile("/proc/" + std::to_string(process) + "/cmdline");
                std::string command((std::istreambuf_iterator<char>(commandFile)), std::istreambuf_iterator<char>());
                const size_t type = command.find("--type=");
                // A zygote's children keep its command line: they are the renderers.
                const std::string kind = family[i].kind == "zygote" ? "renderer"
                                         : type == std::string::npos
                                             ? "engine"
                                             : command.substr(type + 7, command.find('\0', type) - type - 7);
                family.push_back({process, kind});
            }
    return family;
}

// A process's memory in MB from its smaps_rollup: its proportional set size (shared pages
// divided among the processes sharing them), and the part of it that is anonymous (heaps, what
// a page leaves behind), which no program outside shares.
struct Memory {
    double proportional = 0;
    double anonymous = 0;
};

Memory MemoryOf(pid_t process) {
    Memory memory;
    std::ifstream rollup("/proc/" + std::to_string(process) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
        const auto kilobytes = [&line] { return std::stod(line.substr(line.find(':') + 1)) / 1024; };
        if (line.rfind("Pss:", 0) == 0) memory.proportional = kilobytes();
        if (line.rfind("Pss_Anon:", 0) == 0) memory.anonymous = kilobytes();
    }
    return memory;
}

// The window's and the engine's memory now; each process's share to stderr. The proportional
// sum moves when other programs on the machine map the same libraries; the anonymous part does
// not, so growth is read from it.
Memory FamilyMemory(const std::string& moment) {
    Memory total;
    std::cerr << moment << ":";
    for (const Process& process : Family()) {
        const Memory memory = MemoryOf(process.id);
        total.proportional += memory.proportional;
        total.anonymous += memory.anonymous;
        std::cerr << " " << process.kind << "=" << static_cast<int>(memory.proportional);
    }
    std::cerr << " total=" << static_cast<int>(total.proportional) << " anonymous=" << static_cast<int>(total.anonymous)
              << "\n";
    return total;
}

// Whether the view shows the busiest page's first screen: its title row and a reply's header
// row, each in its own colour, both on screen.
bool ShowsTopicTop(QWidget* view) {
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool title = false, reply = false;
    const int x = image.width() / 2;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
        title = title || pixel == 0x339966;
        reply = reply || (title && pixel == 0x808000);
    }
    return title && reply;
}

// Shows a blank page and waits until it is on screen, so the next page starts from nothing.
bool ShowBlank(zenta::WebBrowser* view, QSignalSpy& loaded) {
    loaded.clear();
    zenta::LoadHtmlIntoBrowser(view, "<body bgcolor=\"#FFFFFF\"></body>");
    if (!loaded.wait(20000)) {
        std::cerr << "the blank page did not load\n";
        return false;
    }
    const auto start = Clock::now();
    while (ShowsTopicTop(view))
        if (MillisecondsSince(start) > 20000) {
            std::cerr << "the blank page never showed\n";
            return false;
        } else {
            QTest::qWait(5);
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    zenta::RegisterPageScheme();
    QApplication app(argc, argv);
    const zenta::bench::CachedBoard& board = zenta::bench::MillionTopicBoard();

    zenta::Tindex window(QString::fromStdString(board.path), {}, nullptr);
    zenta::index = &window;
    QSignalSpy loaded(window.listinfo, &QWebEngineView::loadFinished);
    if (!zenta::bench::StartAndShow(window, board.path)) return 1;
    window.PageControl1->setCurrentWidget(window.TabSheet2);
    if (loaded.isEmpty() && !loaded.wait(20000)) return 1;  // the page navigated at start-up
    const zenta::Value busiest = zenta::Value::Integer(board.facts.busiestTopic);
    const double startMegabytes = FamilyMemory("start").proportional;

    // The busiest topic shown `times` times after a blank page: the milliseconds from ShowTopic
    // until `shown` says so, each time; empty when it never does.
    const auto timeShowings = [&](int times, const auto& shown) {
        std::vector<double> samples;
        for (int i = 0; i < times; ++i) {
            if (!ShowBlank(window.listinfo, loaded)) return std::vector<double>{};
            loaded.clear();
            const auto start = Clock::now();
            if (!window.ShowTopic(busiest) || !shown(start)) return std::vector<double>{};
            samples.push_back(MillisecondsSince(start));
            if (loaded.isEmpty() && !loaded.wait(60000)) return std::vector<double>{};
        }
        return samples;
    };
    // The first screen: until the grabbed view shows the title and the first replies.
    const std::vector<double> firstPaints = timeShowings(7, [&](Clock::time_point start) {
        while (!ShowsTopicTop(window.listinfo)) {
            if (MillisecondsSince(start) > 60000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        return true;
    });
    // The whole page: until the view reports it loaded, nothing grabbed meanwhile.
    const std::vector<double> pages = timeShowings(
        5, [&](Clock::time_point) { return loaded.wait(60000) && loaded.constFirst().constFirst().toBool(); });
    if (firstPaints.empty() || pages.empty()) {
        std::cerr << "the topic page did not show\n";
        return 1;
    }

    // The anchor: the engine alone loading the same bytes from a file, in a plain view.
    const std::string file = zenta::bench::CacheFolder() + "/busiest-topic.html";
    {
        zenta::Query row(&window.ADOConnection1);
        zenta::OpenTopicRow(row, window.ADOConnection1, busiest);
        std::ofstream(file, std::ios::binary)
            << "<meta charset=\"gb18030\">" << zenta::MakeTopicPage(window.ADOConnection1, zenta::ReadTopicRow(row));
    }
    std::vector<double> filePages;
    {
        QWebEngineView plain;
        plain.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        plain.resize(window.listinfo->size());
        plain.show();
        QSignalSpy plainLoaded(&plain, &QWebEngineView::loadFinished);
        for (int i = 0; i < 5; ++i) {
            plainLoaded.clear();
            plain.setHtml(QStringLiteral("<body></body>"));
            if (!plainLoaded.wait(20000)) return 1;
            plainLoaded.clear();
            const auto start = Clock::now();
            plain.load(QUrl::fromLocalFile(QString::fromStdString(file)));
            if (!plainLoaded.wait(60000)) return 1;
            filePages.push_back(MillisecondsSince(start));
        }
    }
    std::filesystem::remove(file);

    // Browsing: 200 ordinary topics, the busiest after every tenth; memory after each busiest.
    std::vector<Memory> afterBusiest;
    std::vector<double> ordinary, afterBig;  // ordinary pages' loads, apart those right after the busiest
    for (int i = 1; i <= 200; ++i) {
        loaded.clear();
        const auto start = Clock::now();
        // Ordinary topics spread over the board; a key with no topic row gives way to the next.
        for (std::int64_t id = i * 1000; !window.ShowTopic(zenta::Value::Integer(id));) ++id;
        if (!loaded.wait(20000)) return 1;
        (i > 10 && i % 10 == 1 ? afterBig : ordinary).push_back(MillisecondsSince(start));
        if (i % 10 != 0) continue;
        loaded.clear();
        if (!window.ShowTopic(busiest) || !loaded.wait(60000)) return 1;
        afterBusiest.push_back(FamilyMemory("busiest shown " + std::to_string(i / 10)));
    }
    // What the engine frees it frees when it collects, so the figure after one showing swings:
    // growth is the median of the last five showings over that of the five up to the tenth.
    const auto anonymousMedian = [&afterBusiest](int from) {
        std::vector<double> anonymous;
        for (int i = from; i < from + 5; ++i) anonymous.push_back(afterBusiest[i].anonymous);
        return Median(anonymous);
    };

    for (const auto& [name, samples] : {std::pair{"first paints", firstPaints}, {"loads", pages},
                                        {"file loads", filePages}, {"after the busiest", afterBig}}) {
        std::cerr << name << ":";
        for (double sample : samples) std::cerr << " " << static_cast<int>(sample);
        std::cerr << "\n";
    }
    std::cout << "{\"page_first_paint_ms\":" << Median(firstPaints)
              << ",\"page_first_paint_first_ms\":" << firstPaints.front() << ",\"page_loaded_ms\":" << Median(pages)
              << ",\"page_file_ms\":" << Median(filePages) << ",\"start_MB\":" << startMegabytes
              << ",\"browsing_MB\":" << afterBusiest.back().proportional
              << ",\"browsing_anonymous_MB\":" << afterBusiest.back().anonymous
              << ",\"browsing_growth_MB\":" << anonymousMedian(15) - anonymousMedian(5)
              << ",\"ordinary_page_ms\":" << Median(ordinary) << ",\"page_after_busiest_ms\":" << Median(afterBig)
              << "}\n";
    return 0;
}
