// Rows of the benchmark report that `make bench` writes (bench/report.m):
// one figure of ours beside one of an alternative (a built-in way, Eigen, a
// memory bound, a floor). A benchmark adds a row with reportRow; the rows
// are written, when the program ends, to the file that the environment
// variable PIXGRAPH_BENCH_RECORDS names, one tab-separated line each:
//   host, benchmark, our seconds, alternative, its seconds, target
// Without the variable nothing is written. Google Benchmark runs a
// benchmark's function more than once while it settles the iteration
// count, so the last run's row of each benchmark and alternative wins.
#ifndef PIXGRAPH_BENCH_BENCH_REPORT_H
#define PIXGRAPH_BENCH_BENCH_REPORT_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pixgraph_bench {

struct ReportRow {
  std::string benchmark, alternative;
  double ours = 0, theirs = 0, target = 0;
};

class ReportRows {
 public:
  ~ReportRows() {
    const char *file = std::getenv("PIXGRAPH_BENCH_RECORDS");
    if (file == nullptr || *file == '\0' || rows_.empty()) return;
    std::FILE *out = std::fopen(file, "w");
    if (out == nullptr) {
      std::fprintf(stderr, "cannot write the benchmark records to %s\n", file);
      return;
    }
    for (const ReportRow &r : rows_)
      std::fprintf(out, "own host\t%s\t%.9g\t%s\t%.9g\t%.9g\n", r.benchmark.c_str(), r.ours,
                   r.alternative.c_str(), r.theirs, r.target);
    std::fclose(out);
  }

  void add(ReportRow row) {
    for (ReportRow &r : rows_)
      if (r.benchmark == row.benchmark && r.alternative == row.alternative) {
        r = row;
        return;
      }
    rows_.push_back(std::move(row));
  }

 private:
  std::vector<ReportRow> rows_;
};

inline ReportRows &reportRows() {
  static ReportRows rows;
  return rows;
}

// Our time beside an alternative's, in seconds; the report shows their
// ratio theirs / ours, above 1 when ours is faster. target: the least ratio
// aimed at (0 for none). An empty alternative gives a row of our time alone.
inline void reportRow(const std::string &benchmark, double ours,
                      const std::string &alternative = "", double theirs = 0, double target = 0) {
  reportRows().add({benchmark, alternative, ours, theirs, target});
}

}  // namespace pixgraph_bench

#endif
