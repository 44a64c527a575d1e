// tile_labels through the own host: the worked tile cases with rounding up
// and down, a grid of small cases against the tile loops written out
// literally, tile counts far beyond the image, and the errors for inputs
// outside the contract and a failed creation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gateway_checks.h"

using namespace mexhost;

namespace {

// The inputs are plain pointers that the call only borrows, so whoever builds the arrays must keep
// them alive until it returns. One output is requested; the options exist for the test that makes
// a creation fail.
CallResult callTiles(const std::vector<const mxArray *> &inputs,
                     const CallOptions &options = CallOptions()) {
  return plugin("tile_labels").call(1, inputs, options);
}

// Takes doubles rather than ints so that fractions and counts at the edge of the 32-bit range
// reach the plug-in unchanged. The four arrays are named locals because the list passed on holds
// only their pointers.
CallResult tiles(double nr, double nc, double tr, double tc) {
  auto a = scalar(nr), b = scalar(nc), c = scalar(tr), d = scalar(tc);
  return callTiles({a.get(), b.get(), c.get(), d.get()});
}

// The label image of a successful call, after checking its class and shape.
std::vector<double> labelsOf(const CallResult &r, int nr, int nc) {
  EXPECT_TRUE(r.ok) << r.errorText;
  // EXPECT_TRUE records a failure but lets the function run on, so this return keeps the checks
  // below from reading the output of a failed call.
  if (!r.ok) return {};
  EXPECT_EQ(mxGetClassID(r.out(0)), mxDOUBLE_CLASS);
  EXPECT_FALSE(mxIsComplex(r.out(0)));
  EXPECT_EQ(mxGetM(r.out(0)), static_cast<std::size_t>(nr));
  EXPECT_EQ(mxGetN(r.out(0)), static_cast<std::size_t>(nc));
  return values(r.out(0));
}

// Every tile of the grid, every offset inside it, one label per tile.
std::vector<double> literalTiles(int nr, int nc, int tr, int tc) {
  // Halves go away from zero: 10 / 4 = 2.5 becomes 3.0 and is cut to 3, while 10 / 3 = 3.33
  // becomes 3.83 and is cut to 3.
  auto round2 = [](double x) { return static_cast<int>(x >= 0 ? x + 0.5 : x - 0.5); };
  // The guards turn zero and negative tile counts into tiles of size 0, which also keeps the
  // division away from a zero divisor. With h or w at 0 the inner loops draw nothing.
  const int h = tr > 0 ? round2(double(nr) / tr) : 0, w = tc > 0 ? round2(double(nc) / tc) : 0;
  std::vector<double> L(static_cast<std::size_t>(nr) * nc, 0.0);
  int label = 1;
  // Tiles are numbered down first, then across, and the label advances even for a tile that lies
  // wholly outside. For 10 x 2 in 6 x 2 tiles, h = 2 puts tile 6 at rows 10 and 11, so the second
  // column starts at 7.
  for (int i = 0; i < tc; ++i)
    for (int j = 0; j < tr; ++j, ++label)
      for (int k = 0; k < w; ++k)
        for (int l = 0; l < h; ++l) {
          const int row = j * h + l, col = i * w + k;
          // Rounding up can push a tile past the border, so each pixel is tested on its own. With
          // 11 rows in 3 tiles, h = 4 and the third tile wants rows 8 to 11, of which row 11 is
          // dropped.
          if (row < nr && col < nc) L[row + col * nr] = label;
        }
  return L;
}

}  // namespace

TEST(TileLabels, WorkedCases) {
  struct Case {
    const char *what;
    int nr, nc, tr, tc;
    std::vector<double> expected;  // column-major
  };
  const Case cases[] = {
      {"4 x 6 in 2 x 3 tiles", 4, 6, 2, 3, {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4,
                                            3, 3, 4, 4, 5, 5, 6, 6, 5, 5, 6, 6}},
      {"10 / 3 rounds down: the last row stays 0", 10, 1, 3, 1, {1, 1, 1, 2, 2, 2, 3, 3, 3, 0}},
      {"11 / 3 rounds up: the third tile is cut", 11, 1, 3, 1, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3}},
      {"10 / 4 = 2.5 rounds up", 10, 1, 4, 1, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4}},
      {"the sixth tile row lies below the image", 10, 2, 6, 2, {1, 1, 2, 2, 3, 3, 4,  4,  5,  5,
                                                                7, 7, 8, 8, 9, 9, 10, 10, 11, 11}},
      {"columns: 7 / 2 = 3.5 rounds up", 1, 7, 1, 2, {1, 1, 1, 1, 2, 2, 2}},
      {"no tiles down", 2, 2, 0, 2, {0, 0, 0, 0}},
      {"negative tiles across", 2, 2, 2, -1, {0, 0, 0, 0}},
      {"1 / 3 rounds to 0 rows", 1, 3, 3, 1, {0, 0, 0}},
      {"empty image", 0, 3, 2, 2, {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(labelsOf(tiles(c.nr, c.nc, c.tr, c.tc), c.nr, c.nc), c.expected) << c.what;
  // Sizes are truncated toward zero.
  EXPECT_EQ(labelsOf(tiles(4.9, 6.2, 2.7, -0.9), 4, 6), std::vector<double>(24, 0.0));
  // Rounding 2.7 to 3 instead of cutting it to 2 would make the tiles 4 / 3, so 1 row high instead
  // of 2, and the labels would differ.
  EXPECT_EQ(labelsOf(tiles(4.9, 6.2, 2.7, 3.99), 4, 6), literalTiles(4, 6, 2, 3));
}

TEST(TileLabels, SmallGridsMatchTheTileLoops) {
  // The lists take in empty images, tile counts that draw nothing, and 11 tiles, more than any
  // side. 10 / 11 still rounds to 1, so the eleventh tile falls just outside.
  for (int nr : {0, 1, 2, 3, 5, 7, 10})
    for (int nc : {0, 1, 2, 3, 5, 7, 10})
      for (int tr : {-1, 0, 1, 2, 3, 4, 6, 11})
        for (int tc : {-1, 0, 1, 2, 3, 4, 6, 11})
          ASSERT_EQ(labelsOf(tiles(nr, nc, tr, tc), nr, nc), literalTiles(nr, nc, tr, tc))
              << nr << " x " << nc << " in " << tr << " x " << tc << " tiles";
}

TEST(TileLabels, TileCountsFarBeyondTheImage) {
  const double big = 2147483647.0;
  // Tiles of 0 rows or columns: nothing drawn, although labels are counted.
  EXPECT_EQ(labelsOf(tiles(4, 5, big, big), 4, 5), std::vector<double>(20, 0.0));
  // Here the tiles do have a height, since 4 / 8 = 0.5 rounds up to 1, but 5 / big rounds to a
  // width of 0, and that alone leaves the image blank.
  EXPECT_EQ(labelsOf(tiles(4, 5, 8, big), 4, 5), std::vector<double>(20, 0.0));
  // Tiles of one row, far more of them than rows: only those inside count.
  EXPECT_EQ(labelsOf(tiles(3, 2, 6, 1), 3, 2), (std::vector<double>{1, 2, 3, 1, 2, 3}));
  // One tile as large as the largest image side.
  EXPECT_EQ(labelsOf(tiles(big, 0, 1, 1), 2147483647, 0), std::vector<double>{});
  // -big - 1 is -2147483648, the lowest count the plug-in accepts; like other negative counts it
  // means no tiles.
  EXPECT_EQ(labelsOf(tiles(1, 3, 1, -big - 1), 1, 3), std::vector<double>(3, 0.0));
}

TEST(TileLabels, InputsOutsideTheContract) {
  // n is a valid value for each of the four places, so a case that swaps in one bad array can only
  // be refused because of that array.
  auto n = scalar(3), negative = scalar(-1), nan = scalar(NAN), huge = scalar(1e10);
  auto empty = dense(0, 1, {}), record = structure(fields("n", scalar(3)));
  // Each side is acceptable by itself; only the product, 100000 x 100000 = 1e10 pixels, is over
  // the limit.
  auto wide = scalar(100000);
  using gateway::exactly;
  using gateway::withId;
  const gateway::Refusal cases[] = {
      {"no input", {}, withId("tile_labels:nargin")},
      {"three inputs",
       {n.get(), n.get(), n.get()},
       exactly("tile_labels:nargin",
               "tile_labels needs four inputs: the numbers of rows and columns of the image and of "
               "tiles down and across; got 3.")},
      {"negative rows", {negative.get(), n.get(), n.get(), n.get()}, withId("tile_labels:size")},
      {"negative columns", {n.get(), negative.get(), n.get(), n.get()}, withId("tile_labels:size")},
      {"NaN rows", {nan.get(), n.get(), n.get(), n.get()}, withId("tile_labels:input")},
      {"1e10 tiles",
       {n.get(), n.get(), n.get(), huge.get()},
       exactly("tile_labels:input",
               "The number of tiles across (input 4) must be a whole number from -2147483648 to "
               "2147483647 after truncation toward zero; got 1e+10.")},
      {"empty tiles",
       {n.get(), n.get(), empty.get(), n.get()},
       exactly("tile_labels:input",
               "The number of tiles down (input 3) must be a real number (a non-empty full "
               "numeric array, whose first element is used).")},
      {"structure columns", {n.get(), record.get(), n.get(), n.get()}, withId("tile_labels:input")},
      {"null rows", {nullptr, n.get(), n.get(), n.get()}, withId("tile_labels:input")},
      {"more than 2^31 pixels",
       {wide.get(), wide.get(), n.get(), n.get()},
       withId("tile_labels:tooLarge")},
  };
  gateway::expectRefused("tile_labels", cases);
}

TEST(TileLabels, FailedCreation) {
  auto a = scalar(4), b = scalar(6), c = scalar(2), d = scalar(3);
  // Option 0 makes the first creation fail; option 1 below would fail a second one. As that call
  // must succeed, the two together pin the plug-in to a single creation.
  CallResult r = callTiles({a.get(), b.get(), c.get(), d.get()}, CallOptions{0});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorId, "tile_labels:outOfMemory");
  EXPECT_EQ(r.leftArrays, 0);
  r = callTiles({a.get(), b.get(), c.get(), d.get()}, CallOptions{1});
  EXPECT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.leftArrays, 0);
}
