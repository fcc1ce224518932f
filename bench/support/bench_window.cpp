// The window benchmarks' shared helpers; see bench_window.h.
#include "support/bench_window.h"

#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/main_window.h"

namespace zenta::bench {

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorting a copy leaves the caller's vector as it was; for {4, 1, 3, 2} the sorted {1, 2, 3, 4}
// gives index 2, so 3.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<std::pair<pid_t, pid_t>> ProcessParents() {
    std::vector<std::pair<pid_t, pid_t>> parents;  // (process, its parent)
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only the entries named by digits alone are processes; others such as "self" are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream statFile(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // A process that ended after the listing leaves nothing to read.
        if (stat.empty()) continue;
        // The command name in parentheses may hold spaces or ")", so parsing starts two characters
        // past the last ")", at the state field, which the parent's id follows.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        parents.emplace_back(std::stoi(name), parent);
    }
    return parents;
}

bool StartAndShow(Tindex& window, const std::string& board) {
    window.FormCreate(&window);
    // Start-up reports a failure through this flag rather than by an error.
    if (window.TerminationRequested()) {
        std::cerr << "the window did not start on " << board << "\n";
        return false;
    }
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

}  // namespace zenta::bench
