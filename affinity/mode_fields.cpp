// Reading and checking the option groups of mode_fields.h. Every host call of
// a read passes on the caller's file and line, so a message names the mode.
#include "affinity/mode_fields.h"

#include "mex_util/options.h"

void ContourFields::readContourOptions(const mxArray *options, const char *file, int line) {
  emag = getDoubleField(options, "emag", emagArray, file, line);
  getDims3(emagArray, rows, cols, planes);
  ephase = getDoubleField(options, "ephase", ephaseArray, file, line);
  isPhase = getSwitchField(options, "isPhase", file, line);
}

namespace {

// The magnitude image (name) of a contour walk, rows x cols x planes, and
// "ephase" beside it: both full, of that size and holding its values, with
// 32-bit pixel numbers.
void checkWalkImages(OptionBounds &bounds, const mxArray *magnitude, const char *name,
                     const mxArray *phase, int rows, int cols, int planes) {
  bounds.full(magnitude, name);
  bounds.full(phase, "ephase");
  bounds.planeFits(name, rows, cols);
  bounds.holdsPlanes(magnitude, name, planes, pixelCount(rows, cols));
  bounds.sameSize(phase, "ephase", name, rows, cols, planes);
  bounds.holdsPlanes(phase, "ephase", planes, pixelCount(rows, cols));
}

}  // namespace

void ContourFields::checkContourImages(OptionBounds &bounds) const {
  checkWalkImages(bounds, emagArray, "emag", ephaseArray, rows, cols, planes);
}

void MultiscaleFields::readFeatures(const mxArray *options, const char *file, int line) {
  features = getDoubleField(options, "F", featureArray, file, line);
}

void MultiscaleFields::readLocation(const mxArray *options, int n, HostInt32Buffer &block,
                                    const char *file, int line) {
  locationLength =
      readZeroBasedPrefix(mxGetFieldChecked(options, 0, "location", file, line), n, block);
  location = block.get();
}

void MultiscaleFields::checkLocations(OptionBounds &bounds, int n, const char *pixels) const {
  bounds.oneForEachNode("location", locationLength, n);
  if (pixels != nullptr) bounds.valuesBelow("location", location, n, planeSize, pixels);
}

void HistogramFields::readHistogramOptions(const mxArray *options, HostInt32Buffer &block,
                                           const char *file, int line) {
  features = getDoubleField(options, "F", featureArray, file, line);
  binCount = getThirdDim(featureArray);
  hist = getDoubleField(options, "hist", histArray, file, line);
  getDims3(histArray, rows, cols, planes);
  const mxArray *M = mxGetFieldChecked(options, 0, "map", file, line);
  mapRows = sizeToInt(mxGetMChecked(M, file, line), "map");
  mapCols = sizeToInt(mxGetNChecked(M, file, line), "map");
  mapLength = sizeToInt(mxGetNumberOfElementsChecked(M, file, line), "map");
  readZeroBasedCopy(M, mapLength, block);
  map = block.get();
  ephase = getDoubleField(options, "ephase", ephaseArray, file, line);
  isPhase = getSwitchField(options, "isPhase", file, line);
}

void HistogramFields::checkHistogramFields(OptionBounds &bounds, int n, int planeSize) const {
  bounds.full(featureArray, "F");
  checkWalkImages(bounds, histArray, "hist", ephaseArray, rows, cols, planes);
  bounds.oneForEachNode("map", static_cast<std::size_t>(mapLength), n);
  // The end magnitudes come from plane 0: an image without planes has no pixels.
  const std::int64_t pixels = planes > 0 ? static_cast<std::int64_t>(rows) * cols : 0;
  bounds.valuesBelow("map", map, n, pixels, "pixel indices of \"hist\"");
  bounds.holdsPlanes(featureArray, "F", binCount, planeSize);
}
