#pragma once
// What the collection benchmarks share: a throw-away working folder, CPU
// time, and a main() with the Qt application the devices need.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/core/fileutil.h"
#include "app/core/settings.h"

namespace lumen::bench {

// A working folder of its own with the shipped layout; the output file, the
// raw copies and anything else the run writes go there. Removed at the end.
struct Workspace {
  std::filesystem::path root;
  explicit Workspace(const std::string& name)
      : root(std::filesystem::temp_directory_path() / ("lumen-bench-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root);
    SetDocumentsFolderProvider([r = PathToUtf8(root)] { return r; });
    EnsureWorkingDirectories();
    Settings.ArqPersonal = WorkDir + "LayOut LumenCerto.lsf";
    Settings.ArquivoSaida = WorkDir + "bench.txt";
    std::filesystem::copy_file(PathFromUtf8(std::string(LUMEN_DATA_DIR) + "/LayOut LumenCerto.lsf"),
                               PathFromUtf8(Settings.ArqPersonal), std::filesystem::copy_options::overwrite_existing);
  }
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
};

// CPU time (user + system) of the whole process, or of the calling thread
// alone where the system can say (the simulators serve from threads of their own).
inline double CpuSeconds(bool threadOnly = false) {
  rusage u{};
#ifdef RUSAGE_THREAD
  getrusage(threadOnly ? RUSAGE_THREAD : RUSAGE_SELF, &u);
#else
  (void)threadOnly;
  getrusage(RUSAGE_SELF, &u);
#endif
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

}  // namespace lumen::bench

// main() for a benchmark whose devices need a Qt application.
#define LUMEN_QT_BENCHMARK_MAIN()            \
  int main(int argc, char** argv) {          \
    QCoreApplication app(argc, argv);        \
    benchmark::Initialize(&argc, argv);      \
    benchmark::RunSpecifiedBenchmarks();     \
    benchmark::Shutdown();                   \
    return 0;                                \
  }
