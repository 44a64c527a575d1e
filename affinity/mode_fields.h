// The groups of option fields that several affinity modes read alike: the
// edge image of the contour cue, the located features of the multiscale
// modes, and the histogram fields. A mode class inherits the groups it needs
// (privately, beside Affinity), reads them in its own order, and has them
// checked once before the fill loop. The groups are plain values (the
// buffers they point into are owned by the mode), so a fill loop can hold a
// copy of them in registers; their weight pieces are inline for the same loop.
#ifndef PIXGRAPH_AFFINITY_MODE_FIELDS_H
#define PIXGRAPH_AFFINITY_MODE_FIELDS_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "affinity/affinity_helpers.h"
#include "affinity/intervening_contour.h"
#include "affinity/mode_options.h"

// "emag", "ephase", "isPhase": the rows x cols x planes magnitude and phase
// images of the contour walk.
struct ContourFields {
  int rows = 0;
  int cols = 0;
  int planes = 0;
  const double *emag = nullptr;
  const double *ephase = nullptr;
  bool isPhase = false;
  const mxArray *emagArray = nullptr;
  const mxArray *ephaseArray = nullptr;
  // Every value of "emag" lies in +0 to +inf, so the walk may compare sums
  // as integers (OrderedMagnitudes); set once the images passed their checks.
  bool orderedMagnitudes = false;

  // "emag" and its size, "ephase", "isPhase", in this order; messages carry
  // the caller's file and line.
  void readContourOptions(const mxArray *options, MEXUTIL_CALL_SITE);
  // Both images full, of one size, with 32-bit pixel numbers.
  void checkContourImages(OptionBounds &bounds) const;
  // Sets orderedMagnitudes; only for images that passed checkContourImages.
  void classifyMagnitudes() {
    orderedMagnitudes = magnitudesAreOrdered(emag, static_cast<std::size_t>(rows) * cols * planes);
  }

  // exp(-c^2) for the contour c on the walk from pixel b, at column colB and
  // row rowB, to pixel a. The caller splits b, so that a fill loop can do it
  // once per column.
  double contourWeightAt(int a, int colB, int rowB) const {
    const double c = orderedMagnitudes
                         ? contourWalk<OrderedMagnitudes>(a / rows, a % rows, colB, rowB, emag,
                                                          ephase, rows, cols, planes, isPhase)
                         : interveningContour(a / rows, a % rows, colB, rowB, emag, ephase, rows,
                                              cols, planes, isPhase);
    return std::exp(-c * c);
  }
};

// The multiscale modes: the contour fields, the features "F" (feature k of
// pixel q at F[q + k planeSize]) and the pixel of every node, "location".
struct MultiscaleFields : ContourFields {
  int planeSize = 0;
  int featureCount = 0;
  const double *features = nullptr;
  const std::int32_t *location = nullptr;  // 0-based, n elements
  const mxArray *featureArray = nullptr;
  std::size_t locationLength = 0;

  // "F" and its data, through the caller's line.
  void readFeatures(const mxArray *options, MEXUTIL_CALL_SITE);
  // "location": its first n values made 0-based, into block (the mode's).
  void readLocation(const mxArray *options, int n, HostInt32Buffer &block, MEXUTIL_CALL_SITE);
  // One location per node, each a pixel (below planeSize) of the images
  // that pixels names; with pixels null no image is read, and only the
  // count is checked.
  void checkLocations(OptionBounds &bounds, int n, const char *pixels) const;

  double featureWeightAt(int a, int b) const {
    return std::exp(-squaredDistance(a, b, features, planeSize, featureCount));
  }
};

// "F", "hist", "map", "ephase", "isPhase" of the histogram modes.
struct HistogramFields {
  int rows = 0;
  int cols = 0;
  int planes = 0;
  int mapRows = 0;
  int mapCols = 0;
  int binCount = 0;
  const double *features = nullptr;
  const double *hist = nullptr;
  const std::int32_t *map = nullptr;  // 0-based
  const double *ephase = nullptr;
  bool isPhase = false;
  const mxArray *featureArray = nullptr;
  const mxArray *histArray = nullptr;
  const mxArray *ephaseArray = nullptr;
  int mapLength = 0;
  // As in ContourFields, for "hist".
  bool orderedMagnitudes = false;

  // The five fields in this order, the 0-based "map" into block (the
  // mode's); messages carry the caller's file and line.
  void readHistogramOptions(const mxArray *options, HostInt32Buffer &block, MEXUTIL_CALL_SITE);
  // The images full and of one size, one "map" entry for each node, each a
  // pixel of "hist", and "F" holding binCount planes of planeSize values.
  void checkHistogramFields(OptionBounds &bounds, int n, int planeSize) const;
  // Sets orderedMagnitudes; only for fields that passed checkHistogramFields.
  void classifyMagnitudes() {
    orderedMagnitudes = magnitudesAreOrdered(hist, static_cast<std::size_t>(rows) * cols * planes);
  }

  // The weight of nodes i != j whose histograms lie d2 apart; b = map[j] is at
  // column colB and row rowB, split by the caller as in ContourFields.
  double histogramWeightAt(int i, int b, int colB, int rowB, double d2) const {
    const int a = map[i];
    const double c = orderedMagnitudes
                         ? contourWalk<OrderedMagnitudes>(a / rows, a % rows, colB, rowB, hist,
                                                          ephase, rows, cols, planes, isPhase)
                         : interveningContour(a / rows, a % rows, colB, rowB, hist, ephase, rows,
                                              cols, planes, isPhase);
    return histogramWeight(d2, c, hist[a], hist[b]);
  }
};

#endif
