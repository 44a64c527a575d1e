// Allocation failure on the main paths of every plug-in, one table: each call
// is made with its k-th allocation or array creation failing, for k = 0, 1,
// ... until it succeeds. Every failure must end with the error the plug-in
// names for that allocation, leave nothing for the host to reclaim, print
// nothing and leave the inputs as they were; the call that finally succeeds
// must give what an undisturbed call gives. Paths whose own test file sweeps
// them message by message are not repeated here: window_pair_map with two
// outputs (OutOfMemoryAtEveryStep), projected_sym_product with constraints
// (OutOfMemoryAtEveryAllocation) and broadcast_vector_op on real doubles
// (EveryFailedAllocationEndsWithAnError).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gateway_checks.h"

using namespace mexhost;
using gateway::args;

namespace {

using Failure = gateway::Error;
using gateway::exactly;
using gateway::fingerprint;

struct Path {
  const char *plugin;
  const char *what;
  int nlhs;
  // Fresh inputs for every call: an in-place path writes over its first.
  std::function<std::vector<ArrayPtr>()> inputs;
  // The error when allocation k fails; the call succeeds at k = size().
  std::vector<Failure> failures;
};

std::string fingerprint(const CallResult &r, const std::vector<ArrayPtr> &inputs) {
  std::string out = r.printed;
  for (const ArrayPtr &o : r.outputs) out += "\n" + fingerprint(o.get());
  for (const ArrayPtr &i : inputs) out += "\n" + fingerprint(i.get());
  return out;
}

void sweep(const Path &p, gateway::SiteLines &sites) {
  SCOPED_TRACE(std::string(p.plugin) + ", " + p.what);
  const std::vector<ArrayPtr> reference = p.inputs();
  std::string undisturbed;
  {
    std::vector<ArrayPtr> in = p.inputs();
    const CallResult r = gateway::call(p.plugin, p.nlhs, in);
    ASSERT_TRUE(r.ok) << r.errorText;
    ASSERT_EQ(r.allocations, static_cast<long>(p.failures.size()));
    undisturbed = fingerprint(r, in);
  }
  const long arrays = liveArrays(), blocks = liveBlocks();
  for (std::size_t k = 0; k <= p.failures.size(); ++k) {
    std::vector<ArrayPtr> in = p.inputs();
    const CallResult r = gateway::call(p.plugin, p.nlhs, in, CallOptions{static_cast<long>(k)});
    EXPECT_FALSE(r.exceptionEscaped) << "allocation " << k;
    EXPECT_EQ(r.leftBlocks, 0) << "allocation " << k;
    EXPECT_EQ(r.leftArrays, 0) << "allocation " << k;
    EXPECT_EQ(r.badFrees, 0) << "allocation " << k;
    if (k == p.failures.size()) {
      EXPECT_TRUE(r.ok) << r.errorText;
      EXPECT_EQ(fingerprint(r, in), undisturbed);
      break;
    }
    gateway::expectError(r, p.failures[k], sites, "allocation " + std::to_string(k));
    EXPECT_EQ(r.printed, "") << "allocation " << k;
    for (std::size_t i = 0; i < in.size(); ++i)
      EXPECT_EQ(fingerprint(in[i].get()), fingerprint(reference[i].get()))
          << "allocation " << k << ", input " << i + 1;
  }
  EXPECT_EQ(liveArrays(), arrays);
  EXPECT_EQ(liveBlocks(), blocks);
}

ArrayPtr row(const std::vector<double> &v) { return dense(1, static_cast<mwSize>(v.size()), v); }

// The failed read of a text through the checked wrapper called at site of file.
Failure textFailure(const char *file, int site) {
  return gateway::illegalCall("mxArrayToString", file, "non-character array / out of memory", site);
}

const char *const kWeights = "affinity/pixel_pair_weights.cpp";
const char *const kOptions = "include/mex_util/options.cpp";

// The lower triangle of two nodes, and the options of a mode on it.
std::vector<ArrayPtr> weights(mxClassID indexClass, std::vector<Field> options) {
  return args(numeric(indexClass, 3, 1, {0, 1, 1}), numeric(indexClass, 3, 1, {0, 2, 3}),
              structure(std::move(options)));
}

ArrayPtr image(double v) { return dense(2, 2, {v, 0.5, 1, v}); }

std::vector<Field> contour(std::vector<Field> more) {
  std::vector<Field> f =
      fields("emag", image(0.25), "ephase", dense(2, 2, {1, -1, 1, -1}), "isPhase", scalar(1));
  for (Field &m : more) f.push_back(std::move(m));
  return f;
}

std::vector<Field> histogram(const char *mode, mxClassID indexClass) {
  std::vector<Field> f = fields("mode", string(mode), "F", dense(2, 1, {0, 2}), "hist", image(0.25),
                                "map", numeric(indexClass, 2, 1, {1, 4}), "ephase",
                                dense(2, 2, {1, -1, 1, -1}), "isPhase", scalar(1));
  if (std::string(mode) == "multiscale_hist")
    f.emplace_back("location", numeric(indexClass, 2, 1, {2, 1}));
  return f;
}

const Failure kWeightsOutput = {"", "Not enough memory for the output matrix"};
const Failure kWeightsMode = textFailure(kWeights, 1);
const Failure kMode2 = textFailure(kOptions, 5);  // getString's text, after the class read
Failure int32Values(int n) {
  return {"mex_util:outOfMemory", "Not enough memory for " + std::to_string(n) + " int32 values."};
}

std::vector<double> fitValues(std::size_t n, double v) { return std::vector<double>(n, v); }

// 2 x 3 pixels of two channels, blocks of side 2: 80 bytes of work storage.
std::vector<ArrayPtr> fitInputs() {
  return args(scalar(1), row({2, 3}),
              column({0.25, 0.5, 0.75, 0.125, 0.5, 1, 0.75, 0.5, 0.25, 0.875, 0.5, 0}),
              column(fitValues(12, 1)), column(fitValues(48, 0.5)), row({1, 1.5, 1, 0.5}),
              scalar(2), scalar(0));
}

const Failure kFitWork = {"coarse_to_fine_fit:outOfMemory",
                          "Not enough memory for the 80 bytes of work storage of the sweep."};
const Failure kFitOutput = {"coarse_to_fine_fit:outOfMemory",
                            "Not enough memory for the 6 x 2 output matrix."};
const Failure kNoSpaceForOutput = {"", "Not enough space for the output matrix."};
const Failure kNoSpaceForWork = {"", "Not enough space for my computation."};

ArrayPtr lower3() { return sparse(3, 3, {0, 2, 4, 5}, {0, 1, 1, 2, 2}, {2, 1, 3, 4, 5}); }

std::vector<Path> paths() {
  std::vector<Path> p;
  // Every mode: the text of "mode", the output, then what its options take.
  p.push_back({"pixel_pair_weights",
               "F",
               1,
               [] {
                 return weights(mxINT32_CLASS, fields("mode", string("F"), "F", column({0, 2})));
               },
               {kWeightsMode, kWeightsOutput}});
  p.push_back({"pixel_pair_weights",
               "IC, uint32 pattern",
               1,
               [] { return weights(mxUINT32_CLASS, contour(fields("mode", string("IC")))); },
               {kWeightsMode, kWeightsOutput}});
  p.push_back(
      {"pixel_pair_weights",
       "hist, int32 map",
       1,
       [] { return weights(mxINT32_CLASS, histogram("hist", mxINT32_CLASS)); },
       {kWeightsMode,
        kWeightsOutput,
        {"pixel_pair_weights:outOfMemory", "Not enough memory for a 0-based copy of 2 indices."}}});
  p.push_back({"pixel_pair_weights",
               "multiscale_hist, double map and location",
               1,
               [] { return weights(mxINT32_CLASS, histogram("multiscale_hist", mxDOUBLE_CLASS)); },
               {kWeightsMode, kWeightsOutput, int32Values(2), int32Values(2), int32Values(2)}});
  p.push_back({"pixel_pair_weights",
               "multiscale, double location",
               1,
               [] {
                 return weights(mxINT32_CLASS,
                                contour(fields("mode", string("multiscale"), "F", image(2),
                                               "location", column({1, 4}))));
               },
               {kWeightsMode, kWeightsOutput, int32Values(2), int32Values(2)}});
  p.push_back({"pixel_pair_weights",
               "multiscale_option mixed, int32 location",
               1,
               [] {
                 return weights(mxINT32_CLASS,
                                contour(fields("mode", string("multiscale_option"), "mode2",
                                               string("mixed"), "F", image(2), "location",
                                               numeric(mxINT32_CLASS, 2, 1, {1, 4}))));
               },
               {kWeightsMode, kWeightsOutput, kMode2, int32Values(2)}});

  // Row indices, then column starts; the second is destroyed for one output.
  for (const bool sampled : {false, true}) {
    p.push_back({"window_pair_map", sampled ? "sampled, one output" : "whole, one output", 1,
                 [sampled] {
                   return sampled ? args(row({4, 5}), scalar(1), scalar(0.999999))
                                  : args(row({4, 5}), scalar(1));
                 },
                 sampled ? std::vector<Failure>{kNoSpaceForWork, kNoSpaceForWork, kNoSpaceForOutput,
                                                kNoSpaceForOutput}
                         : std::vector<Failure>{kNoSpaceForOutput, kNoSpaceForOutput}});
  }
  for (const double connectivity : {4.0, 8.0}) {
    p.push_back(
        {"lattice_adjacency",
         connectivity == 4 ? "4-connected" : "8-connected",
         1,
         [connectivity] { return args(scalar(3), scalar(4), scalar(connectivity)); },
         {{"lattice_adjacency:outOfMemory",
           connectivity == 4 ? "Not enough memory for the 12 x 12 adjacency matrix with 34 entries."
                             : "Not enough memory for the 12 x 12 adjacency matrix with 58 "
                               "entries."}}});
  }
  p.push_back({"tile_labels",
               "2 x 3 tiles",
               1,
               [] { return args(scalar(5), scalar(7), scalar(2), scalar(3)); },
               {{"tile_labels:outOfMemory", "Not enough memory for the 5 x 7 label image."}}});

  p.push_back({"lower_sym_product",
               "3 nodes",
               1,
               [] {
                 return args(column({1, 2, 3}), lower3());
               },
               {{"lower_sym_product:outOfMemory", "Not enough memory for the 3 x 1 result."}}});
  // The block form on a one-block plan: one block of columns, a copy of a column, 3 values.
  p.push_back({"lower_sym_product",
               "3 nodes, 2 columns",
               1,
               [] {
                 return args(dense(3, 2, {1, 2, 3, 4, 5, 6}), lower3());
               },
               {{"lower_sym_product:outOfMemory", "Not enough memory for the 3 x 2 result."},
                {"lower_sym_product:outOfMemory",
                 "Not enough memory for the work buffer of the product (3 values)."}}});
  {
    // No constraints: every work buffer of R's order still takes one element.
    const Failure buffers = {"projected_sym_product:outOfMemory",
                             "Not enough memory for the work buffers (3 and 0 values)."};
    p.push_back({"projected_sym_product",
                 "no constraints",
                 1,
                 [] {
                   return args(column({1, 2, 3}), lower3(), sparse(3, 0, {0}, {}, {}),
                               sparse(0, 0, {0}, {}, {}));
                 },
                 {{"projected_sym_product:outOfMemory", "Not enough memory for the 3 x 1 result."},
                  buffers,
                  buffers,
                  buffers,
                  buffers,
                  buffers,
                  buffers,
                  buffers,
                  buffers}});
    // The block form: each buffer for both columns, and the product's own.
    const Failure blockBuffers = {"projected_sym_product:outOfMemory",
                                  "Not enough memory for the work buffers (6 and 0 values)."};
    std::vector<Failure> block = {
        {"projected_sym_product:outOfMemory", "Not enough memory for the 3 x 2 result."}};
    block.insert(block.end(), 9, blockBuffers);
    p.push_back({"projected_sym_product", "no constraints, 2 columns", 1,
                 [] {
                   return args(dense(3, 2, {1, 2, 3, 4, 5, 6}), lower3(), sparse(3, 0, {0}, {}, {}),
                               sparse(0, 0, {0}, {}, {}));
                 },
                 block});
  }
  p.push_back({"sym_row_sums",
               "sparse",
               1,
               [] { return args(lower3()); },
               {{"sym_row_sums:outOfMemory", "Not enough memory for the 3 x 1 result."}}});
  // The dimension argument of sum(W, 2), then the host's own result.
  p.push_back({"sym_row_sums",
               "full, through the host's sum",
               1,
               [] {
                 return args(dense(2, 2, {1, 2, 3, 4}));
               },
               {{"sym_row_sums:outOfMemory", "Not enough memory to call sum(W, 2)."},
                {"MATLAB:nomem", "Out of memory."}}});
  p.push_back({"diag_scale_sparse",
               "both sides",
               1,
               [] {
                 return args(lower3(), column({1, 2, 3}), row({0.5, -1, 2}));
               },
               {kNoSpaceForOutput}});
  p.push_back({"diag_scale_sparse",
               "complex, rows only",
               1,
               [] {
                 return args(sparse(2, 2, {0, 1, 3}, {0, 0, 1}, {1, 2, 3}, {4, 5, 6}),
                             column({2, 3}), dense(0, 0, {}));
               },
               {kNoSpaceForOutput}});
  p.push_back({"unit_norm_columns",
               "with an output",
               1,
               [] {
                 return args(dense(2, 2, {3, 4, 0, 2}));
               },
               {{"unit_norm_columns:outOfMemory", "Not enough memory for the 2 x 2 result."}}});
  p.push_back({"unit_norm_columns",
               "in place",
               0,
               [] {
                 return args(dense(2, 2, {3, 4, 0, 2}));
               },
               {}});

  // The output before the request opens: a failed one opens none. (One
  // output: the second, the open requests, grows with every call.)
  p.push_back({"keep_freed_memory",
               "a request",
               1,
               [] { return args(scalar(1)); },
               {{"keep_freed_memory:outOfMemory", "Not enough memory for the outputs."}}});

  // The result, then the partial sums of the row block (2 x 1 rounded up to 8 x 4).
  p.push_back({"block_gram",
               "A'*B",
               1,
               [] {
                 return args(dense(3, 2, {1, 3, 5, 2, 4, 6}), column({1, 0, -1}));
               },
               {{"block_gram:outOfMemory", "Not enough memory for the 2 x 1 result."},
                {"block_gram:outOfMemory",
                 "Not enough memory for the work buffer of the partial sums (32 values)."}}});
  p.push_back({"block_gram",
               "A'*A",
               1,
               [] {
                 return args(dense(3, 2, {1, 3, 5, 2, 4, 6}));
               },
               {{"block_gram:outOfMemory", "Not enough memory for the 2 x 2 result."},
                {"block_gram:outOfMemory",
                 "Not enough memory for the work buffer of the partial sums (32 values)."}}});
  p.push_back({"block_combine",
               "with an output",
               1,
               [] {
                 return args(dense(3, 2, {1, 3, 5, 2, 4, 6}), dense(2, 1, {1, 1}));
               },
               {{"block_combine:outOfMemory", "Not enough memory for the 3 x 1 result."}}});
  // A panel of 64 rows of the result for the one row block.
  p.push_back({"block_combine",
               "in place",
               0,
               [] {
                 return args(dense(3, 2, {1, 3, 5, 2, 4, 6}), dense(2, 1, {1, 1}));
               },
               {{"block_combine:outOfMemory",
                 "Not enough memory for the work buffer of the rows written in place (64 "
                 "values)."}}});
  p.push_back({"block_combine",
               "added into Y",
               0,
               [] {
                 return args(dense(3, 2, {1, 3, 5, 2, 4, 6}), dense(2, 1, {1, 1}),
                             dense(3, 2, {1, 1, 1, 1, 1, 1}), scalar(2));
               },
               {{"block_combine:outOfMemory",
                 "Not enough memory for the work buffer of the rows written in place (64 "
                 "values)."}}});

  // The work buffer (which marks the order's entries first), then the result.
  const auto coarseInputs = [] {
    return args(column({1, 0, 0}), column({1, 1, 2}), column({1, 1, 1}),
                sparse(2, 2, {0, 1, 3}, {0, 0, 1}, {2, 0.5, 1.5}), dense(1, 2, {2, 1}));
  };
  const Failure coarseWork = {"coarse_correction:outOfMemory",
                              "Not enough memory for the work buffer (6 values)."};
  p.push_back({"coarse_correction",
               "with an output",
               1,
               coarseInputs,
               {coarseWork,
                {"coarse_correction:outOfMemory", "Not enough memory for the 3 x 1 result."}}});
  p.push_back({"coarse_correction", "in place", 0, coarseInputs, {coarseWork}});

  // The work buffers, each sized by the one before, then the result. Block 2
  // holds no node, and L's entry above the diagonal is block 3's sum for
  // block 1, gathered under it.
  const auto restrictionMessage = [](const std::string &what, int count) {
    return Failure{"coarse_restriction:outOfMemory", "Not enough memory for the " + what + " (" +
                                                         std::to_string(count) + " values)."};
  };
  p.push_back({"coarse_restriction",
               "3 nodes, 3 blocks",
               1,
               [] {
                 return args(sparse(3, 3, {0, 2, 4, 6}, {0, 1, 1, 2, 0, 2}, {2, 1, 2, 1, 1, 2}),
                             column({1, 1, 3}), column({1, 1, 1}), scalar(3));
               },
               {restrictionMessage("blocks of the nodes", 3),
                restrictionMessage("start of every block", 4),
                restrictionMessage("nodes by block", 3),
                restrictionMessage("work of every block", 4),
                restrictionMessage("sums' starts", 4),
                restrictionMessage("marks of the threads", 6),
                restrictionMessage("sums of the blocks", 4),
                restrictionMessage("sums gathered", 1),
                {"coarse_restriction:outOfMemory",
                 "Not enough memory for the 3 x 3 result of 3 entries."}}});

  // The work buffers, then the outputs: part, and origin for two outputs.
  // Block 2 holds no node; block 1's nodes are joined, block 3's stand alone.
  const auto splitInputs = [] {
    return args(sparse(3, 3, {0, 2, 2, 3}, {1, 2, 2}, {1, 0.1, 5}), column({1, 1, 3}), scalar(3),
                scalar(0.5));
  };
  const auto splitMessage = [](const std::string &what, int count) {
    return Failure{"split_blocks:outOfMemory", "Not enough memory for the " + what + " (" +
                                                   std::to_string(count) + " values)."};
  };
  const std::vector<Failure> splitWork = {
      splitMessage("blocks of the nodes", 3),
      splitMessage("start of every block", 4),
      splitMessage("nodes by block", 3),
      splitMessage("work of every block", 4),
      splitMessage("strengths of the nodes", 3),
      splitMessage("spans of the columns", 3),
      splitMessage("trees of the components", 3),
      splitMessage("strongest neighbours of the nodes", 3),
      splitMessage("first part of every block", 4),
      {"split_blocks:outOfMemory", "Not enough memory for the 3 x 1 output part (output 1)."}};
  std::vector<Failure> splitBoth = splitWork;
  splitBoth.push_back(
      {"split_blocks:outOfMemory", "Not enough memory for the 2 x 1 output origin (output 2)."});
  p.push_back({"split_blocks", "two outputs", 2, splitInputs, splitBoth});
  p.push_back({"split_blocks", "part alone", 1, splitInputs, splitWork});

  // The work storage, then the output.
  for (const char *name : {"coarse_to_fine_fit", "tile_sweep_fit"})
    p.push_back({name, "mode 0", 1, fitInputs, {kFitWork, kFitOutput}});
  p.push_back({"simplex_projection",
               "three elements",
               1,
               [] {
                 return args(row({1, 1.5, -2.1}), scalar(3));
               },
               {{"simplex_projection:outOfMemory", "Not enough memory for the 1 x 3 output."}}});

  p.push_back({"row_argmax",
               "3 rows",
               1,
               [] {
                 return args(dense(3, 2, {1, 5, 3, 2, 6, 1}));
               },
               {{"row_argmax:outOfMemory", "Not enough memory for the running maximum of 3 rows."},
                {"row_argmax:outOfMemory", "Not enough memory for the 3 x 1 result."}}});
  p.push_back({"label_block_sums",
               "two labels",
               1,
               [] {
                 return args(int32Column({1, 2, 1}), dense(3, 2, {1, 3, 5, 2, 4, 6}));
               },
               {{"label_block_sums:outOfMemory", "Not enough memory for the 2 x 2 result."}}});
  // The operator and the direction, then the output.
  const char *const broadcast = "discretise/broadcast_vector_op.cpp";
  p.push_back({"broadcast_vector_op",
               "single, with an output",
               1,
               [] {
                 ArrayPtr A = numeric(mxSINGLE_CLASS, 1, 2, {1, 2});
                 ArrayPtr v = numeric(mxSINGLE_CLASS, 1, 1, {3});
                 return args(std::move(A), std::move(v), string(".*"), string("col"));
               },
               {textFailure(broadcast, 1),  // the operator
                textFailure(broadcast, 2),  // the direction
                {"broadcast_vector_op:outOfMemory",
                 "Not enough memory for the result, an array of 2 elements."}}});
  return p;
}

}  // namespace

TEST(AllocationSweep, EveryPluginEndsEveryFailedAllocationCleanly) {
  gateway::SiteLines sites;
  for (const Path &p : paths()) sweep(p, sites);
}

// Every plug-in of plugins.txt has a path in the table or its own sweep.
TEST(AllocationSweep, CoversEveryPlugin) {
  std::vector<std::string> swept;
  for (const Path &p : paths()) swept.emplace_back(p.plugin);
  std::ifstream list(std::string(PIXGRAPH_SOURCE_DIR) + "/plugins.txt");
  std::string line;
  while (std::getline(list, line)) {
    const std::size_t colon = line.find(':');
    if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    EXPECT_NE(std::find(swept.begin(), swept.end(), name), swept.end()) << name;
  }
}
