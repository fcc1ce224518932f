// The window's content search on the board of 1,000,000 topics with its content index: what
// the window's thread does at once (the best 200 topics, the grid's first rows read), the
// worker's whole ranking of a common word, and how long a stop keeps the window waiting
// while the worker ranks every match or reads every text (stopped a second in).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "app/content_ranker.h"
#include "archive/connection.h"
#include "archive/content_search.h"
#include "archive/query.h"
#include "archive/topic_list.h"
#include "base/codepage.h"
#include "support/bench_archive.h"

namespace zenta::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kFirstTopics = 200;  // as the window shows at once
constexpr int kGridBatch = 64;              // rows the grid's model reads at a time

const std::string& IndexedBoard() {
    static const std::string path = CacheFolder() + "/topics-1m-content.mdb";
    return path;
}

void WaitForEnd(const ContentRanker& ranker) {
    while (ranker.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The window's thread: the best topics, then the grid's first batch of rows.
void FirstRows(benchmark::State& state, const char* words) {
    Connection connection(IndexedBoard());
    Query rs;
    const std::string narrow = ToNarrow(words);
    for (auto _ : state) {
        ListTopicsInOrder(rs, connection, SearchContent(connection, narrow, ContentSearchWay::Index, kFirstTopics));
        for (int read = 0; read < kGridBatch && !rs.Eof(); rs.Next(), ++read) benchmark::DoNotOptimize(ReadTopicRow(rs));
    }
}
BENCHMARK_CAPTURE(FirstRows, common, "数据库")->Unit(benchmark::kMillisecond);

// The worker from its start to its end: its own connection opened, every match ranked.
void WholeRanking(benchmark::State& state, const char* words) {
    ContentRanker ranker;
    std::size_t matches = 0;
    QObject::connect(&ranker, &ContentRanker::finished, &ranker,
                     [&matches](quint64, const std::vector<std::int64_t>& topics) { matches = topics.size(); },
                     Qt::DirectConnection);
    for (auto _ : state) {
        ranker.Start(IndexedBoard(), ToNarrow(words), ContentSearchWay::Index);
        WaitForEnd(ranker);
    }
    state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK_CAPTURE(WholeRanking, common, "数据库")->Unit(benchmark::kMillisecond)->Iterations(1);

// Stop a second into the run: the time the window's thread waits for the worker to end.
void StopWhileRunning(benchmark::State& state, const char* words, ContentSearchWay way) {
    ContentRanker ranker;
    for (auto _ : state) {
        ranker.Start(IndexedBoard(), ToNarrow(words), way);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (!ranker.Running()) state.SkipWithError("the worker ended before the stop");
        const Clock::time_point stop = Clock::now();
        ranker.Stop();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - stop).count());
    }
}
BENCHMARK_CAPTURE(StopWhileRunning, ranking, "数据库", ContentSearchWay::Index)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(StopWhileRunning, scan, "数据库", ContentSearchWay::Scan)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace zenta::bench
