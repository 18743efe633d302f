// The archive index at one million rows, next to SQLite's own shell running the same statements in
// one session (.timer on) on a copy of the same file. Results: ours as the benchmark times, the
// shell's as manual times from its "Run Time: real" lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "files.h"
#include "index/carchlocationindex2.h"

using namespace strongbox;
using FS = IArchive::FILE_STRUCT;

namespace {
const int64_t T0 = FirstRealTime + 1000000000LL;
const int kRows = 1000000;
const int kChannels = 16;

struct Fixture {
    std::string dir, file, copy, checkCopy; // the last one stays as built, for the open figures
    int64_t nextTime = T0 + int64_t(kRows) * 10;
    Fixture()
    {
        dir = archiveos::uniqueFolder("sb_index_bench_");
        file = dir + "/index.vdb";
        copy = dir + "/copy.vdb";
        checkCopy = dir + "/check.vdb";
        CArchLocationIndex2 index;
        index.SetFileName(file.c_str());
        index.Open(0, 1);
        std::vector<FS> batch;
        for (int i = 0; i < kRows; ++i) {
            FS f{};
            f.time = T0 + int64_t(i) * 10;
            f.channel = i % kChannels;
            f.path = i % 3;
            f.folder = 1 + i / 500;
            batch.push_back(f);
            if (batch.size() == 10000) {
                index.AddFiles(batch.data(), int32_t(batch.size()), nullptr);
                batch.clear();
            }
        }
        index.Close();
        std::system(("cp '" + file + "' '" + copy + "' && cp '" + file + "' '" + checkCopy + "'").c_str());
    }
    ~Fixture() { archiveos::deleteFolderTree(dir); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Runs a script in one shell session and sums its "Run Time: real" figures (seconds).
double shellSeconds(const std::string& db, const std::string& script)
{
    std::string path = fixture().dir + "/script.sql";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(".timer on\n", f);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    FILE* p = popen(("sqlite3 '" + db + "' < '" + path + "' 2>&1").c_str(), "r");
    char line[512];
    double total = 0;
    while (std::fgets(line, sizeof line, p)) {
        double real;
        if (std::sscanf(line, "Run Time: real %lf", &real) == 1)
            total += real;
    }
    pclose(p);
    return total;
}

void BM_ForwardQueryByChannel(benchmark::State& state)
{
    Fixture& fx = fixture();
    CArchLocationIndex2 index;
    index.SetFileName(fx.file.c_str());
    index.Open(0, 1);
    std::mt19937 rng(1);
    FS out[16];
    for (auto _ : state) {
        int32_t ch = int32_t(rng() % kChannels);
        int64_t t = T0 + int64_t(rng() % kRows) * 10;
        benchmark::DoNotOptimize(index.QueryForward(ch, t, 16, out, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ForwardQueryByChannel);

void BM_Shell_ForwardQueryByChannel(benchmark::State& state)
{
    Fixture& fx = fixture();
    std::mt19937 rng(1);
    const int perSession = 2000;
    for (auto _ : state) {
        std::string script;
        for (int i = 0; i < perSession; ++i) {
            int ch = int(rng() % kChannels);
            long long t = T0 + (long long)(rng() % kRows) * 10;
            script += "SELECT time,channel,path,file,flags\tFROM files WHERE channel = " + std::to_string(ch) +
                      " AND time >= " + std::to_string(t) + " ORDER BY time ASC LIMIT 16 ;\n";
        }
        state.SetIterationTime(shellSeconds(fx.copy, "PRAGMA synchronous=OFF;\n.output /dev/null\n" + script));
    }
    state.SetItemsProcessed(state.iterations() * perSession);
}
BENCHMARK(BM_Shell_ForwardQueryByChannel)->UseManualTime()->Iterations(3);

void BM_Add1000Rows(benchmark::State& state)
{
    Fixture& fx = fixture();
    CArchLocationIndex2 index;
    index.SetFileName(fx.file.c_str());
    index.Open(0, 1);
    std::vector<FS> batch(1000);
    for (auto _ : state) {
        for (FS& f : batch) {
            f = FS{};
            f.time = fx.nextTime += 10;
            f.channel = int32_t(f.time % kChannels);
        }
        benchmark::DoNotOptimize(index.AddFiles(batch.data(), 1000, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Add1000Rows);

void BM_Shell_Add1000Rows(benchmark::State& state)
{
    Fixture& fx = fixture();
    int64_t next = T0 + int64_t(kRows) * 10 + 5;
    for (auto _ : state) {
        std::string script = "BEGIN IMMEDIATE;\n";
        for (int i = 0; i < 1000; ++i) {
            next += 10;
            script += "INSERT INTO files(time,channel,path,file,flags) VALUES (" + std::to_string(next) + "," +
                      std::to_string(next % kChannels) + ",0,0,0);\n";
        }
        script += "COMMIT;\n";
        state.SetIterationTime(shellSeconds(fx.copy, "PRAGMA synchronous=OFF;\n" + script));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Shell_Add1000Rows)->UseManualTime()->Iterations(5);

void BM_OpenWithIntegrityCheck(benchmark::State& state)
{
    Fixture& fx = fixture();
    CArchLocationIndex2 index;
    index.SetFileName(fx.checkCopy.c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.Open(1, 0));
        index.Close();
    }
}
BENCHMARK(BM_OpenWithIntegrityCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Shell_IntegrityCheck(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state)
        state.SetIterationTime(shellSeconds(fx.checkCopy, "PRAGMA integrity_check;\n"));
}
BENCHMARK(BM_Shell_IntegrityCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

BENCHMARK_MAIN();
