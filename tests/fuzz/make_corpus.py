#!/usr/bin/env python3
"""Writes the seed inputs of tests/fuzz/corpus/<plug-in>/: a few small, valid
calls of each plug-in, encoded in the byte layout that fuzz_plugins.cpp
decodes. Run it again whenever that decoding changes; check a seed with
  PIXGRAPH_FUZZ_PRINT=1 build/fuzz/fuzz_plugins --plugin=<name> <seed file>
"""

import math
import os
import struct
import sys

# Mirrors of the decoder's tables, in the same order.
CONSTANTS = [0, 1, -1, 2, 3, 4, 0.5, -0.5, 1.5, 8, math.nan, math.inf, -math.inf, -0.0,
             2147483648.0, -2147483648.0, 2147483647.0, -2147483649.0, 4294967296.0,
             4294967295.0, 9007199254740992.0, 1e308, 5e-324, 1e-300, 0.9999999999999999, 1e10,
             16, 32, 64, 5, 6, 7]
SIZE_EDGES = [65, 99, 100, 101, 127, 128, 255, 256, 4095, 4096, 4097, 32767, 32768, 46340, 46341,
              65535, 65536, 65537, 16777216, 16777217, 268435455, 268435456, 536870912,
              715827883, 1073741823, 1073741824, 1431655765, 2147483646]
FIELD_NAMES = ["mode", "F", "emag", "ephase", "isPhase", "hist", "map", "location", "mode2"]
WORDS = ["F", "IC", "hist", "multiscale", "multiscale_option", "multiscale_hist", "", "f",
         "mode", "4", "8", "F ", ".*", "+", "row", "col", "mixed"]
CLASSES = {"double": 0, "single": 1, "int32": 2, "uint32": 3, "int8": 4, "logical": 5}


class Encoder:
    """Records the decoder's choices in the order it makes them. The decoder
    reads every choice from the end of the input, so the file is the record
    reversed."""

    def __init__(self):
        self.choices = []

    def pick(self, n, v):
        assert 0 <= v < n
        if n <= 1:
            return
        width = 1 if n - 1 < 256 else 2
        self.choices += list(v.to_bytes(width, "big"))

    def u64(self, bits):
        self.choices += list(bits.to_bytes(8, "big"))

    def data(self, strip=False):
        """The input; with strip, without the trailing zero choices, which an
        exhausted input reads as they are (for seeds of many empty columns)."""
        choices = list(self.choices)
        while strip and choices and choices[-1] == 0:
            choices.pop()
        return bytes(reversed(choices))

    # ---- values and arrays ----

    def value(self, v):
        choices = len(CONSTANTS) + 3
        for k, c in enumerate(CONSTANTS):
            if (math.isnan(v) and math.isnan(c)) or (v == c and math.copysign(1, v) ==
                                                      math.copysign(1, c)):
                self.pick(choices, k)
                return
        if v == int(v) and -16 <= v < 48:
            self.pick(choices, len(CONSTANTS))
            self.pick(64, int(v) + 16)
            return
        if v in SIZE_EDGES:
            self.pick(choices, len(CONSTANTS) + 2)
            self.pick(len(SIZE_EDGES), SIZE_EDGES.index(v))
            return
        # Raw bits pass unchanged only where the decoder does not fold them.
        assert abs(v) <= 64 or abs(v) >= 2147483647.0, v
        self.pick(choices, len(CONSTANTS) + 1)
        self.u64(struct.unpack("<Q", struct.pack("<d", v))[0])

    def shape(self, dims):
        shapes = 12
        if dims == [1, 1]:
            self.pick(shapes, 0)
        elif len(dims) == 2 and dims[0] == 1 and dims[1] <= 16:
            self.pick(shapes, 1)
            self.pick(17, dims[1])
        elif len(dims) == 2 and dims[1] == 1 and dims[0] <= 16:
            self.pick(shapes, 2)
            self.pick(17, dims[0])
        elif len(dims) == 2 and max(dims) <= 8:
            self.pick(shapes, 3)
            self.pick(9, dims[0])
            self.pick(9, dims[1])
        elif len(dims) == 2 and dims[0] == 1 and dims[1] <= 4096:
            self.pick(shapes, 5)
            self.pick(4097, dims[1])
        elif len(dims) == 2 and dims[1] == 1 and dims[0] <= 4096:
            self.pick(shapes, 6)
            self.pick(4097, dims[0])
        elif len(dims) == 3 and max(dims) <= 4:
            self.pick(shapes, 7)
            for d in dims:
                self.pick(5, d)
        elif len(dims) == 2 and 0 in dims and max(dims) in SIZE_EDGES:
            self.pick(shapes, 9)
            self.pick(len(SIZE_EDGES), SIZE_EDGES.index(max(dims)))
            self.pick(2, 0 if dims[0] == 0 else 1)
        elif len(dims) == 2 and dims[0] <= 16 and dims[1] <= 32:
            self.pick(shapes, 10)
            self.pick(17, dims[0])
            self.pick(33, dims[1])
        elif len(dims) == 2 and dims[0] <= 256 and dims[1] <= 16:
            self.pick(shapes, 11)
            self.pick(257, dims[0])
            self.pick(17, dims[1])
        else:
            raise ValueError("shape not needed by the seeds: %r" % dims)

    def fill(self, values, constant=False):
        """Value by value, or (constant) one value for every element."""
        if constant:
            assert len(set(values)) <= 1
            self.pick(4, 1)
            self.value(values[0] if values else 0)
            return
        self.pick(4, 0)
        for v in values:
            self.value(v)

    def numeric(self, cls, dims, values, imag=None, constant=False):
        """A real array, or a complex one when imag holds the imaginary parts."""
        self.pick(11, CLASSES[cls])
        if cls != "logical":
            self.pick(2, 0 if imag is None else 1)
        self.shape(dims)
        self.fill(values, constant)
        if imag is not None:
            self.fill(imag)

    def word(self, text):
        self.pick(11, 6)
        self.pick(2, 0)
        self.pick(len(WORDS), WORDS.index(text))

    def structure(self, fields):
        """A 1 x 1 structure; fields are (name, ("word", text) or a function
        that encodes an array)."""
        self.pick(11, 7)
        self.pick(4, 0)
        self.pick(9, len(fields))
        for name, _ in fields:
            self.pick(len(FIELD_NAMES) + 1, FIELD_NAMES.index(name))
        for _, value in fields:
            if isinstance(value, tuple):
                self.pick(3, 0)
                self.pick(len(WORDS), WORDS.index(value[1]))
            else:
                self.pick(3, 1)
                value(self)

    def sparse(self, m, n, columns, values, imag=None):
        """A sparse double m x n matrix; columns lists the rows of each column
        (ascending), values (and imag) the stored values in column order."""
        self.pick(11, 9)
        for size, is_columns in ((m, False), (n, True)):
            if size <= 16:
                self.pick(18, size)
            else:
                edges = SIZE_EDGES[:18] if is_columns else SIZE_EDGES
                self.pick(18, 17)
                self.pick(len(edges), edges.index(size))
        self.pick(2, 0 if imag is None else 1)
        self.pick(4, 0)  # no room beyond the stored entries
        assert len(columns) == n
        rows_decoded = min(m, 16)
        for rows in columns:
            if not rows:
                self.pick(3, 0)
            elif list(rows) == list(range(rows_decoded)):
                self.pick(3, 2)
            else:
                self.pick(3, 1)
                for first in range(0, rows_decoded, 8):
                    self.pick(256, sum(1 << (r - first) for r in rows if first <= r < first + 8))
        assert len(values) == sum(len(rows) for rows in columns)
        self.fill(values)
        if imag is not None:
            self.fill(imag)


def call(nlhs, inputs, fail_at=None, strip=False):
    """The input of one call; fail_at makes that allocation of the call fail."""
    e = Encoder()
    e.pick(4, nlhs)
    e.pick(9, len(inputs))
    for encode in inputs:
        encode(e)
    if fail_at is None:
        e.pick(4, 0)
    else:
        e.pick(4, 1)
        e.pick(64, fail_at)
    return e.data(strip)


def num(cls, dims, values):
    return lambda e: e.numeric(cls, dims, values)


def cnum(cls, dims, re, im):
    return lambda e: e.numeric(cls, dims, re, im)


def word(text):
    return lambda e: e.word(text)


def scalar(v):
    return num("double", [1, 1], [v])


def row(values):
    return num("double", [1, len(values)], values)


def col(cls, values):
    return num(cls, [len(values), 1], values)


def lower_pattern(n, cls="int32"):
    """The lower triangle of n nodes as (rowIndices, columnStarts) encoders;
    rows past 16 go into an 8-row matrix, padded with 0 past the last entry."""
    rows, starts = [], [0]
    for j in range(n):
        rows += list(range(j, n))
        starts.append(len(rows))
    if len(rows) > 16:
        cols = -(-len(rows) // 8)
        rows = rows + [0] * (8 * cols - len(rows))
        return num(cls, [8, cols], rows), col(cls, starts)
    return col(cls, rows), col(cls, starts)


def struct_of(*pairs):
    """A 1 x 1 options structure from (name, encoder or ("word", text))."""
    return lambda e: e.structure(list(pairs))


def weights(n, *pairs, fail_at=None, cls="int32"):
    rows, starts = lower_pattern(n, cls)
    return call(1, [rows, starts, struct_of(*pairs)], fail_at)


def image(r, c, values, planes=1):
    return num("double", [r, c] if planes == 1 else [r, c, planes], values)


MAG = [0.25, 1, 0.5, 0, 2, 0.75, 1, 0.5, 0]
PHASE = [1, 1, -1, 1, -1, -1, 1, math.nan, -1]


def mode_seeds():
    """Seeds for every mode of pixel_pair_weights, valid and broken."""
    ic = [("mode", ("word", "IC")), ("emag", image(3, 3, MAG)), ("ephase", image(3, 3, PHASE)),
          ("isPhase", scalar(1))]
    hist = [("F", num("double", [4, 1, 2], [0, 1, 2, 3, 3, 2, 1, 0])),
            ("hist", image(3, 3, MAG)), ("map", col("int32", [1, 5, 9, 3])),
            ("ephase", image(3, 3, PHASE)), ("isPhase", scalar(1))]
    located = [("emag", image(3, 3, MAG)), ("ephase", image(3, 3, PHASE)), ("isPhase", scalar(1)),
               ("F", num("double", [3, 3, 2], list(range(18)))),
               ("location", col("double", [1, 5, 9, 2]))]
    option = lambda sub: [("mode", ("word", "multiscale_option")), ("mode2", ("word", sub))] + located
    return {
        "ic_window": weights(9, *ic),
        "ic_two_planes": weights(4, ("mode", ("word", "IC")),
                                 ("emag", image(2, 2, [1, 0, 1, 0, 0.5, 0.5, 1, 1], 2)),
                                 ("ephase", image(2, 2, [0, 1, 0, 1, 1, 1, 0, 0], 2)),
                                 ("isPhase", scalar(1)), cls="uint32"),
        "ic_more_nodes_than_pixels": weights(10, *ic),
        "ic_ephase_of_other_size": weights(4, ("mode", ("word", "IC")), ("emag", image(2, 2, MAG[:4])),
                                           ("ephase", image(1, 4, PHASE[:4])), ("isPhase", scalar(1))),
        "ic_no_isPhase": weights(4, *ic[:3]),
        "hist_int32_map": weights(4, ("mode", ("word", "hist")), *hist),
        "hist_double_map_failing_allocation": weights(
            4, ("mode", ("word", "hist")), *hist[:2], ("map", col("double", [1, 5, 9, 3])), *hist[3:],
            fail_at=2),
        "hist_map_outside_image": weights(4, ("mode", ("word", "hist")), *hist[:2],
                                          ("map", col("int32", [1, 5, 10, 0])), *hist[3:]),
        "hist_map_too_short": weights(4, ("mode", ("word", "hist")), *hist[:2],
                                      ("map", col("int32", [1, 5])), *hist[3:]),
        "multiscale_hist": weights(4, ("mode", ("word", "multiscale_hist")), *hist,
                                   ("location", col("int32", [4, 1, 2, 2]))),
        "multiscale_hist_location_past_planes": weights(
            4, ("mode", ("word", "multiscale_hist")), *hist, ("location", col("int32", [4, 1, 2, 5]))),
        "multiscale": weights(4, ("mode", ("word", "multiscale")), *located),
        "multiscale_location_too_short": weights(6, ("mode", ("word", "multiscale")), *located),
        "multiscale_failing_allocation": weights(4, ("mode", ("word", "multiscale")), *located,
                                                 fail_at=3),
        "option_F": weights(4, *option("F")),
        "option_IC": weights(4, *option("IC")),
        "option_mixed": weights(4, *option("mixed")),
        "option_hist": weights(4, ("mode", ("word", "multiscale_option")), ("mode2", ("word", "hist")),
                               ("location", col("int32", [3, 1, 2, 2]))),
        "option_unknown_mode2": weights(4, *option("f")),
        "option_without_mode2": weights(4, ("mode", ("word", "multiscale_option")), *located),
    }


def sp(m, n, columns, values, imag=None):
    return lambda e: e.sparse(m, n, columns, values, imag)


# The lower triangle of [2 1 0; 1 3 4; 0 4 5], and a constraint on it.
LOWER3 = sp(3, 3, [[0, 1], [1, 2], [2]], [2, 1, 3, 4, 5])
ONES3 = sp(3, 1, [[0, 1, 2]], [1, 1, 1])
# Nine nodes: a first column of eight entries below the diagonal, taken
# eight at a time, and two constraints with an R off its diagonal.
LOWER9 = sp(9, 9, [list(range(9))] + [[j] for j in range(1, 9)], [4] + [1] * 8 + [2] * 8)
A9 = sp(9, 2, [list(range(9)), list(range(5))], [1] * 14)
R9 = sp(2, 2, [[0], [0, 1]], [3, 1, 2])
# Sixteen nodes, every entry of the lower triangle stored.
LOWER16 = sp(16, 16, [list(range(j, 16)) for j in range(16)],
             [(5 * k) % 9 - 4 for k in range(136)])


# The upper Cholesky factor of [2 1; 1 2] (rounded), the diagonal last in each column.
UPPER2 = sp(2, 2, [[0], [0, 1]], [1.5, 0.5, 1.25])
# The lower triangle of [2 1 0; 1 2 1; 0 1 2], coarse_restriction's example.
EXAMPLE3 = sp(3, 3, [[0, 1], [1, 2], [2]], [2, 1, 2, 1, 2])
# A path of five nodes whose second link is weak, split_blocks's example.
PATH5 = sp(5, 5, [[1], [2], [3], [4], []], [1, 0.1, 1, 1])


def block(rows, cols):
    """A rows x cols block of vectors with small integer values."""
    return num("double", [rows, cols], [(7 * k) % 11 - 5 for k in range(rows * cols)])


def single_block(rows, cols):
    """The same block in single precision."""
    return num("single", [rows, cols], [(7 * k) % 11 - 5 for k in range(rows * cols)])
def fit_call(power, rows, cols, K, X, A, W, V, mode):
    """A coarse_to_fine_fit call; W and V as given, the shapes the encoder has."""
    P = rows * cols
    assert len(X) == len(A) == P * K and len(W) == 4 * K * P and len(V) == 2 * K
    return call(1, [scalar(power), row([rows, cols]), col("double", X), col("double", A),
                    num("double", [8, len(W) // 8], W), row(V), scalar(K), scalar(mode)])


FIT_SEEDS = {
    # 2 x 3 pixels of two channels, 2 x 2 blocks from every pixel.
    "mode0_power1": fit_call(1, 2, 3, 2, [0.25, 0.5, 0.75, 0.125, 0.5, 1] + [0.75, 0.5, 0.25,
                                                                           0.875, 0.5, 0],
                             [1] * 12, [0.5, 1, 1.5, 2] * 12, [1, 1.5, 1, 0.5], 0),
    # Every pixel its own block, all written.
    "mode1_power0": fit_call(0, 2, 2, 3, [0.5, 0.25, 0.25, 0, 0.25, 0.5, 0.25, 0.5, 0.25, 0.25,
                                          0.5, 0.5], [2] * 12, [1] * 48, [1] * 6, 1),
    # The weighted projection fails on the first block (see the unit tests).
    "weighted_projection_fails": fit_call(0, 1, 2, 3, [0, 2.4, 0, 0.4, 0, 1.8], [0] * 6,
                                          [0, 0, 0.25, 0, 0, 0, 8, 0, 0, 0, 5, 0] + [0] * 12,
                                          [1] * 6, 0),
    # One block covering the image: no pair across its border.
    "whole_image": fit_call(3, 3, 2, 1, [1] * 6, [0.5] * 6, [1] * 24, [1, 1], 2),
}


SEEDS = {
    "pixel_pair_weights": {
        "readme_example": call(1, [col("int32", [0, 1, 1]), col("int32", [0, 2, 3]),
                                   lambda e: e.structure([("mode", ("word", "F")),
                                                          ("F", col("double", [0, 2]))])]),
        "three_nodes_uint32": call(1, [col("uint32", [0, 1, 2, 1, 2, 2]),
                                       col("uint32", [0, 3, 5, 6]),
                                       lambda e: e.structure([
                                           ("F", num("double", [3, 2], [0, 1, 2, 0.5, -1, 3])),
                                           ("mode", ("word", "F"))])]),
        "no_nodes": call(1, [num("int32", [0, 0], []), col("int32", [0]),
                             lambda e: e.structure([("mode", ("word", "F")),
                                                    ("F", num("double", [0, 0], []))])]),
    },
    "window_pair_map": {
        "whole_windows": call(2, [row([3, 4]), scalar(1)]),
        "sampled": call(2, [row([5, 5]), row([1, 2]), scalar(0.5)]),
        "rows_only": call(1, [scalar(4), scalar(0)]),
    },
    "lattice_adjacency": {
        "four_connected": call(1, [scalar(3), scalar(4)]),
        "eight_connected": call(1, [scalar(2), scalar(3), scalar(8)]),
        "single_pixel": call(1, [scalar(1), scalar(1), scalar(4)]),
    },
    "tile_labels": {
        "grid": call(1, [scalar(6), scalar(8), scalar(2), scalar(3)]),
        "rounded_tiles": call(1, [scalar(5), scalar(5), scalar(2), scalar(2)]),
        "no_tiles": call(1, [scalar(4), scalar(4), scalar(0), scalar(1)]),
    },
    "lower_sym_product": {
        "three_nodes": call(1, [col("double", [1, 2, 3]), LOWER3]),
        "diagonal_row_x": call(1, [row([1, -2]), sp(2, 2, [[0], [1]], [4, 0.5])]),
        "no_nodes": call(1, [num("double", [0, 0], []), sp(0, 0, [], [])]),
        # The block form: n x b with b of 2, 5 (four columns and one) and 17.
        "block_of_two": call(1, [block(3, 2), LOWER3]),
        "block_of_five": call(1, [block(16, 5), LOWER16]),
        "block_of_seventeen": call(1, [block(9, 17), LOWER9]),
        "block_work_buffer_fails": call(1, [block(3, 2), LOWER3], fail_at=1),
        # Not a block: three dimensions, and other than n rows.
        "three_dimensions": call(1, [num("double", [3, 2, 2], list(range(12))), LOWER3]),
        "rows_other_than_n": call(1, [block(2, 5), LOWER3]),
    },
    "projected_sym_product": {
        "one_constraint": call(1, [col("double", [1, 2, 3]), LOWER3, ONES3,
                                   sp(1, 1, [[0]], [math.sqrt(3)])]),
        "no_constraints": call(1, [col("double", [1, 2, 3]), LOWER3, sp(3, 0, [], []),
                                   sp(0, 0, [], [])]),
        "out_of_memory": call(1, [col("double", [1, 2, 3]), LOWER3, ONES3,
                                  sp(1, 1, [[0]], [2])], fail_at=4),
        # A first column of eight entries below the diagonal, taken eight at a
        # time, and an R with an entry off its diagonal.
        "nine_nodes_two_constraints": call(1, [col("double", list(range(1, 10))), LOWER9, A9, R9]),
        # The block form, and its buffer for the product with W refused.
        "block_of_three": call(1, [block(3, 3), LOWER3, ONES3, sp(1, 1, [[0]], [math.sqrt(3)])]),
        "block_of_seventeen": call(1, [block(9, 17), LOWER9, A9, R9]),
        "block_no_constraints": call(1, [block(16, 5), LOWER16, sp(16, 0, [], []),
                                         sp(0, 0, [], [])]),
        "block_product_buffer_fails": call(1, [block(9, 2), LOWER9, A9, R9], fail_at=7),
        # Constraints that share no row, rows 5 and 8 in none: the block form
        # projects these by constraints, in its result.
        "block_disjoint_rows_free": call(1, [block(9, 4), LOWER9,
                                             sp(9, 3, [[0, 1, 2], [3, 4], [6, 7]], [1] * 7),
                                             sp(3, 3, [[0], [1], [2]],
                                                [math.sqrt(3), math.sqrt(2), math.sqrt(2)])]),
        # Written into columns 2 and 3 of Y, on shared and on disjoint
        # constraints; a first past the end; u refused after the rows' check.
        "into_Y": call(0, [block(9, 2), LOWER9, A9, R9, block(9, 4), scalar(2)]),
        "into_Y_disjoint": call(0, [block(9, 4), LOWER9,
                                    sp(9, 3, [[0, 1, 2], [3, 4], [6, 7]], [1] * 7),
                                    sp(3, 3, [[0], [1], [2]],
                                       [math.sqrt(3), math.sqrt(2), math.sqrt(2)]),
                                    block(9, 5), scalar(1)]),
        "into_Y_first_past_end": call(0, [block(9, 2), LOWER9, A9, R9, block(9, 2), scalar(2)]),
        "into_Y_u_fails": call(0, [block(9, 2), LOWER9, A9, R9, block(9, 4), scalar(2)],
                               fail_at=7),
        # W the identity: on disjoint constraints the block form skips the
        # product; on shared ones it makes it, its buffer taken again.
        "block_identity_disjoint": call(1, [block(9, 4), sp(9, 9, [[i] for i in range(9)], [1] * 9),
                                            sp(9, 3, [[0, 1, 2], [3, 4], [6, 7]], [1] * 7),
                                            sp(3, 3, [[0], [1], [2]],
                                               [math.sqrt(3), math.sqrt(2), math.sqrt(2)])]),
        "block_identity_shared": call(1, [block(9, 3), sp(9, 9, [[i] for i in range(9)], [1] * 9),
                                          A9, R9]),
        # Single x and Y: returned single (one vector, a block on shared
        # and on disjoint constraints), a double block into a single Y, a
        # single block into a double Y, and a single Y's u refused.
        "single_vector": call(1, [col("single", [1, 2, 3]), LOWER3, ONES3,
                                  sp(1, 1, [[0]], [math.sqrt(3)])]),
        "single_block": call(1, [single_block(9, 3), LOWER9, A9, R9]),
        "single_block_disjoint": call(1, [single_block(9, 4), LOWER9,
                                          sp(9, 3, [[0, 1, 2], [3, 4], [6, 7]], [1] * 7),
                                          sp(3, 3, [[0], [1], [2]],
                                             [math.sqrt(3), math.sqrt(2), math.sqrt(2)])]),
        "into_single_Y": call(0, [block(9, 2), LOWER9, A9, R9, single_block(9, 4), scalar(2)]),
        "single_into_Y": call(0, [single_block(9, 2), LOWER9, A9, R9, block(9, 3), scalar(1)]),
        "into_single_Y_u_fails": call(0, [single_block(9, 2), LOWER9, A9, R9, single_block(9, 4),
                                          scalar(2)], fail_at=7),
    },
    "sym_row_sums": {
        "lower_triangle": call(1, [LOWER3]),
        "whole_matrix": call(1, [sp(3, 3, [[0, 1], [0, 1, 2], [1, 2]], [2, 1, 1, 3, 4, 4, 5])]),
        "full_input": call(1, [num("double", [3, 2], [1, 2, 3, 4, 5, 6])]),
    },
    "diag_scale_sparse": {
        "both_sides": call(1, [sp(3, 2, [[0, 2], [1]], [1, 2, 3]), col("double", [1, 2, 3]),
                               row([0.5, -1])]),
        "rows_only_complex": call(1, [sp(2, 2, [[0], [0, 1]], [1, 2, 3], [4, 5, 6]),
                                      col("double", [2, 3]), num("double", [0, 0], [])]),
        "no_scaling": call(1, [LOWER3, num("double", [0, 0], []), num("double", [0, 0], [])]),
    },
    "unit_norm_columns": {
        "in_place": call(0, [num("double", [2, 2], [3, 4, 0, 2])]),
        "with_output": call(1, [num("double", [3, 2], [1, 2, 2, 0, 0, 0])]),
        "empty": call(1, [num("double", [0, 0], [])]),
    },
    "block_gram": {
        "usage_example": call(1, [num("double", [3, 2], [1, 3, 5, 2, 4, 6])]),
        "two_inputs": call(1, [num("double", [3, 2], [1, 3, 5, 2, 4, 6]),
                               col("double", [1, 0, -1])]),
        "no_rows": call(1, [num("double", [0, 3], []), num("double", [0, 2], [])]),
    },
    "keep_freed_memory": {
        "usage_example": call(2, [num("logical", [1, 1], [1])]),
        "end": call(1, [scalar(0)]),
        "two": call(1, [scalar(2)]),
    },
    "block_combine": {
        "usage_example": call(1, [num("double", [3, 2], [1, 3, 5, 2, 4, 6]),
                                  num("double", [2, 2], [1, 1, 0, 1])]),
        "in_place": call(0, [num("double", [3, 3], [1, 2, 3, 4, 5, 6, 7, 8, 9]),
                             num("double", [2, 1], [1, -1])]),
        "no_terms": call(1, [num("double", [4, 0], []), num("double", [0, 3], [])]),
        "added_into_y": call(0, [num("double", [3, 3], [1, 2, 3, 4, 5, 6, 7, 8, 9]),
                                 num("double", [2, 1], [1, -1]),
                                 num("double", [3, 2], [1, 1, 1, 2, 2, 2]), scalar(2)]),
    },
    "coarse_correction": {
        "usage_example": call(1, [col("double", [1, 0, 0]), col("double", [1, 1, 2]),
                                  col("double", [1, 1, 1]), UPPER2, row([1, 2])]),
        "in_place_two_columns": call(0, [num("double", [3, 2], [1, 0, 0, 0, 1, -1]),
                                         col("double", [2, 1, 2]), col("double", [0.5, -1, 2]),
                                         UPPER2, row([2, 1])]),
        "no_rows": call(1, [num("double", [0, 2], []), num("double", [0, 0], []),
                            num("double", [0, 0], []), UPPER2, row([1, 2])]),
        "order_repeated": call(1, [col("double", [1, 0, 0]), col("double", [1, 1, 2]),
                                   col("double", [1, 1, 1]), UPPER2, row([2, 2])]),
        # A block held in single precision: a single result, and in place.
        "single_two_columns": call(1, [num("single", [3, 2], [1, 0, 0, 0, 1, -1]),
                                       col("double", [2, 1, 2]), col("double", [0.5, -1, 2]),
                                       UPPER2, row([2, 1])]),
        "single_in_place": call(0, [num("single", [3, 2], [1, 0, 0, 0, 1, -1]),
                                    col("double", [1, 1, 2]), col("double", [1, 1, 1]),
                                    UPPER2, row([1, 2])]),
    },
    "coarse_restriction": {
        "usage_example": call(1, [EXAMPLE3, row([1, 1, 2]), row([1, 1, 1]), scalar(2)]),
        # The example stored above the diagonal, weights of both signs.
        "upper_triangle": call(1, [sp(3, 3, [[0], [0, 1], [1, 2]], [2, 1, 2, 1, 2]),
                                   col("double", [1, 1, 2]), col("double", [1, -2, 0.5]),
                                   scalar(2)]),
        "blocks_without_nodes": call(1, [EXAMPLE3, col("double", [3, 3, 1]),
                                         col("double", [1, 1, 1]), scalar(4)]),
        # Sums that cancel to 0 within block 1 and across the diagonal.
        "sums_cancelling": call(1, [sp(4, 4, [[0, 1, 2], [2], [], [3]], [2, 1, -1, -1, 5]),
                                    col("double", [1, 2, 1, 2]), col("double", [1, 1, 1, 1]),
                                    scalar(2)]),
        "no_nodes": call(1, [sp(0, 0, [], []), num("double", [0, 0], []),
                             num("double", [0, 0], []), scalar(3)]),
        "block_past_m": call(1, [EXAMPLE3, col("double", [1, 3, 2]), col("double", [1, 1, 1]),
                                 scalar(2)]),
    },
    "split_blocks": {
        "usage_example": call(2, [PATH5, row([1, 1, 1, 1, 2]), scalar(2), scalar(0.5)]),
        "theta_zero": call(2, [PATH5, row([1, 1, 1, 1, 2]), scalar(2), scalar(0)]),
        "part_alone": call(1, [PATH5, col("double", [2, 2, 1, 1, 2]), scalar(2), scalar(1)]),
        # (1, 2) and (2, 1) both stored, a diagonal entry, Inf.
        "both_ways_and_inf": call(2, [sp(3, 3, [[1, 2], [0, 1], [2]], [0.1, math.inf, 1, 4, 2]),
                                      col("double", [1, 1, 1]), scalar(1), scalar(0.5)]),
        "values_that_never_count": call(2, [sp(4, 4, [[1, 3], [2], [3], []],
                                                [-1, math.nan, 0, -0.0]),
                                            col("double", [1, 1, 1, 1]), scalar(1), scalar(0)]),
        "blocks_without_nodes": call(2, [EXAMPLE3, col("double", [3, 3, 1]), scalar(4),
                                         scalar(1)]),
        "no_nodes": call(2, [sp(0, 0, [], []), num("double", [0, 0], []), scalar(3),
                             scalar(0.5)]),
        "block_past_m": call(2, [EXAMPLE3, col("double", [1, 3, 2]), scalar(2), scalar(0.5)]),
        "theta_past_one": call(2, [EXAMPLE3, col("double", [1, 1, 2]), scalar(2), scalar(1.5)]),
    },
    "simplex_projection": {
        "usage_example": call(1, [row([1, 1.5, -2.1]), scalar(3)]),
        "vertex": call(1, [row([0.5, 0, 0]), scalar(3)]),
        "three_passes": call(1, [col("double", [2, -1, -1, 0.5]), scalar(4)]),
        "first_elements": call(1, [row([0.2, 0.3, 0.5, 9]), scalar(2.5)]),
    },
    "coarse_to_fine_fit": FIT_SEEDS,
    "tile_sweep_fit": FIT_SEEDS,
    "row_argmax": {
        "ties_and_nan": call(1, [num("double", [3, 3], [1, 5, math.nan, 3, 5, 7, 2, 0, 9])]),
        "one_column": call(1, [col("double", [4, -1, 2])]),
        "no_rows": call(1, [num("double", [0, 3], [])]),
    },
    "label_block_sums": {
        "two_labels": call(1, [col("int32", [1, 2, 1]), num("double", [3, 2], [1, 3, 5, 2, 4, 6])]),
        "all_one": call(1, [col("int32", [1, 1, 1, 1]), num("double", [4, 3], list(range(12)))]),
        "no_rows": call(1, [num("int32", [0, 0], []), num("double", [0, 3], [])]),
    },
    "broadcast_vector_op": {
        "row_new": call(1, [num("double", [2, 2], [1, 3, 2, 4]), row([10, 20]), word(".*"),
                            word("row")]),
        "col_in_place": call(0, [num("double", [2, 3], [1, 2, 3, 4, 5, 6]), col("double", [2, 3]),
                                 word(".*"), word("col")]),
        "tail_single": call(1, [num("single", [1, 3], [1, 2, 3]), num("single", [1, 2], [2, 2]),
                                word(".*"), word("col")]),
        "complex_in_place": call(0, [cnum("double", [2, 2], [1, 2, 3, 4], [2, 0, -1, 1]),
                                     cnum("double", [1, 2], [3, 1], [4, -2]), word(".*"),
                                     word("row")]),
        "plus": call(1, [row([1, 2]), row([3, 4]), word("+"), word("row")]),
    },
}


SEEDS["pixel_pair_weights"].update(mode_seeds())


def filled(cls, dims, v):
    """An array of one value, encoded as such (large arrays stay small)."""
    count = 1
    for d in dims:
        count *= d
    return lambda e: e.numeric(cls, dims, [v] * count, constant=True)


def empty(rows, cols):
    return num("double", [rows, cols], [])


def fit_sizes(power, dims, K, length):
    """A fit call of the given sizes whose arrays hold length values each."""
    return call(1, [scalar(power), row(dims), filled("double", [length, 1], 0.5),
                    filled("double", [length, 1], 1), filled("double", [1, 4 * length], 1),
                    filled("double", [1, 2 * K], 1), scalar(K), scalar(0)])


# Sizes between 64 and 2^31, where the plug-ins do arithmetic on them: products
# that pass 2^31 or 2^32, counts that just fit, the 100-channel limit, and
# empty arrays whose other dimension is large. Each call ends at once: it is
# refused, or its allocation fails under the fuzz target's 32 MB limit.
SIZE_SEEDS = {
    "window_pair_map": {
        "pixels_over_2to31": call(2, [row([46341, 46341]), scalar(1)]),
        "pixels_over_2to32": call(2, [row([65536, 65536]), scalar(0)]),
        "line_of_2to31_pixels": call(2, [row([2147483646, 1]), row([1, 0])]),
        "row_of_2to31_pixels": call(2, [row([1, 2147483646]), row([0, 1])]),
        "output_of_2to31_entries": call(2, [row([65536, 32767]), scalar(0)]),
        "output_of_4_million_entries": call(2, [row([65536, 65]), scalar(0)]),
        "sampled_work_table": call(2, [row([4096, 4096]), scalar(1), scalar(0.5)]),
        "radii_at_2to31": call(2, [row([3, 4]), row([2147483646, 2147483646])]),
        "sampled_radii_at_2to31": call(2, [row([3, 4]), row([2147483646, 2147483646]),
                                           scalar(0.5)]),
    },
    "lattice_adjacency": {
        "pixels_over_2to31": call(1, [scalar(46341), scalar(46341)]),
        "entries_over_2to31": call(1, [scalar(46340), scalar(46340)]),
        "entries_2to31_minus_2": call(1, [scalar(1073741824), scalar(1)]),
        "eight_connected_column": call(1, [scalar(715827883), scalar(1), scalar(8)]),
        "pixels_2to31": call(1, [scalar(65536), scalar(32768)]),
    },
    "tile_labels": {
        "pixels_2to31": call(1, [scalar(65536), scalar(32768), scalar(1), scalar(1)]),
        "image_fails": call(1, [scalar(46340), scalar(46340), scalar(65536), scalar(65536)]),
        "tiles_of_two_rows": call(1, [scalar(2147483646), scalar(1), scalar(1073741823),
                                      scalar(1)]),
        "tiles_beyond_a_pixel": call(1, [scalar(1), scalar(1), scalar(2147483646),
                                         scalar(2147483646)]),
    },
    "simplex_projection": {
        "hundred": call(1, [filled("double", [1, 100], 0.5), scalar(100)]),
        "hundred_and_one": call(1, [filled("double", [1, 101], 0.5), scalar(101)]),
        "count_2to31": call(1, [filled("double", [1, 4096], 1), scalar(2147483646)]),
    },
    "label_block_sums": {
        "result_of_4096_squared": call(1, [filled("int32", [1, 1], 4096),
                                           filled("double", [1, 4096], 1)]),
        "no_rows_46341_columns": call(1, [num("int32", [0, 0], []), empty(0, 46341)]),
        "no_rows_46340_columns": call(1, [num("int32", [0, 0], []), empty(0, 46340)]),
        "label_2to31_minus_2": call(1, [filled("int32", [1, 1], 2147483646), row([1, 2])]),
    },
    "row_argmax": {
        "no_rows_2to31_columns": call(1, [empty(0, 2147483646)]),
        "rows_2to31": call(1, [empty(2147483646, 0)]),
    },
    "unit_norm_columns": {
        "no_rows_2to31_columns": call(1, [empty(0, 2147483646)]),
        "in_place_no_rows": call(0, [empty(0, 2147483646)]),
    },
    "block_gram": {
        "result_of_2to32_entries": call(1, [empty(0, 65536), empty(0, 65536)]),
        "one_row_result_of_2to24": call(1, [filled("double", [1, 4096], 1)]),
    },
    "block_combine": {
        "result_of_2to31_rows": call(1, [empty(2147483646, 0), empty(0, 1)]),
        "in_place_no_rows": call(0, [empty(0, 65536), filled("double", [1, 4096], 1)]),
        "added_first_at_2to31": call(0, [empty(0, 1), scalar(1), empty(0, 2147483646),
                                          scalar(2147483646)]),
    },
    "coarse_correction": {
        "no_rows_2to31_columns": call(1, [empty(0, 2147483646), num("double", [0, 0], []),
                                          num("double", [0, 0], []), UPPER2, row([1, 2])]),
    },
    "coarse_restriction": {
        "no_nodes_2to31_blocks": call(1, [sp(0, 0, [], []), num("double", [0, 0], []),
                                          num("double", [0, 0], []), scalar(2147483646)]),
        "blocks_at_the_limit": call(1, [sp(0, 0, [], []), num("double", [0, 0], []),
                                        num("double", [0, 0], []), scalar(4294967294)]),
        "blocks_past_the_limit": call(1, [sp(0, 0, [], []), num("double", [0, 0], []),
                                          num("double", [0, 0], []), scalar(4294967295)]),
    },
    "split_blocks": {
        "no_nodes_2to31_blocks": call(2, [sp(0, 0, [], []), num("double", [0, 0], []),
                                          scalar(2147483646), scalar(0.5)]),
        "blocks_at_the_limit": call(2, [sp(0, 0, [], []), num("double", [0, 0], []),
                                        scalar(4294967294), scalar(0.5)]),
        "blocks_past_the_limit": call(2, [sp(0, 0, [], []), num("double", [0, 0], []),
                                          scalar(4294967295), scalar(0.5)]),
    },
    "broadcast_vector_op": {
        "empty_A_of_2to31_columns": call(1, [empty(0, 2147483646), row([2]), word(".*"),
                                             word("row")]),
    },
    "lower_sym_product": {
        "empty_W_of_65537": call(1, [filled("double", [1, 4096], 1),
                                     sp(65537, 65537, [[]] * 65537, [])], strip=True),
        "x_of_no_rows": call(1, [empty(0, 65536), sp(65536, 65536, [[]] * 65536, [])], strip=True),
    },
    "sym_row_sums": {
        "empty_W_of_65537": call(1, [sp(65537, 65537, [[]] * 65537, [])], strip=True),
        "W_of_2to31_rows": call(1, [sp(2147483646, 3, [[0], [1], [2]], [1, 2, 3])]),
        "full_no_rows": call(1, [empty(0, 2147483646)]),
    },
    "diag_scale_sparse": {
        "tall_S": call(1, [sp(2147483646, 2, [[0], [1]], [1, 2]), empty(0, 0), row([2, 3])]),
        "row_factor_of_2to31": call(1, [sp(2147483646, 2, [[0], [1]], [1, 2]),
                                        empty(2147483646, 0), empty(0, 0)]),
    },
    "projected_sym_product": {
        "A_of_2to31_rows": call(1, [row([1, 2]), sp(2, 2, [[0], [1]], [1, 1]),
                                    sp(2147483646, 0, [], []), sp(0, 0, [], [])]),
    },
    "pixel_pair_weights": {
        "F_of_no_rows": call(1, [num("int32", [0, 0], []), col("int32", [0]),
                                 struct_of(("mode", ("word", "F")), ("F", empty(0, 2147483646)))]),
        "location_at_2to31": weights(2, ("mode", ("word", "multiscale_option")),
                                     ("mode2", ("word", "IC")), ("emag", image(2, 2, MAG[:4])),
                                     ("ephase", image(2, 2, PHASE[:4])), ("isPhase", scalar(1)),
                                     ("location", col("double", [1, 2147483646]))),
        "map_at_65536": weights(2, ("mode", ("word", "hist")), ("F", row([0, 1])),
                                ("hist", image(2, 2, MAG[:4])), ("map", col("int32", [1, 65536])),
                                ("ephase", image(2, 2, PHASE[:4])), ("isPhase", scalar(1))),
        "emag_of_no_rows": weights(2, ("mode", ("word", "IC")), ("emag", empty(0, 2147483646)),
                                   ("ephase", empty(0, 2147483646)), ("isPhase", scalar(1))),
    },
}
FIT_SIZE_SEEDS = {
    "pixels_over_2to32": fit_sizes(1, [65536, 65536], 1, 1),
    "values_2to28": fit_sizes(1, [268435456, 1], 1, 1),
    "values_below_2to28": fit_sizes(1, [268435455, 1], 1, 1),
    "hundred_channels": fit_sizes(1, [1, 1], 100, 100),
    "hundred_and_one_channels": fit_sizes(1, [1, 1], 101, 101),
    "power_2to30": fit_sizes(1073741824, [2, 2], 1, 4),
}
# Inputs just large enough to be cut into blocks and shared by two threads in
# the fuzz trees, whose grains are a few work units (PIXGRAPH_SMALL_GRAINS):
# every threaded kernel from the start of a campaign.
def small_ints(count, seed):
    """count values from -13 to 47, two bytes each to encode."""
    return [(k * 7 + seed) % 61 - 13 for k in range(count)]


def band(n, values_seed=0, imag=False):
    """The lower triangle of an n x n tridiagonal matrix, n up to 16."""
    columns = [[j, j + 1] if j + 1 < n else [j] for j in range(n)]
    count = sum(len(c) for c in columns)
    return sp(n, n, columns, small_ints(count, values_seed),
              small_ints(count, values_seed + 3) if imag else None)


# An 8 x 8 upper bidiagonal factor, its diagonal 2 to 9 and last in each column.
BIDIAGONAL8 = sp(8, 8, [[0]] + [[j - 1, j] for j in range(1, 8)],
                 [2] + [v for j in range(1, 8) for v in (1, j + 2)])


def broadcast_seeds():
    seeds = {}
    for cls in ("double", "single"):
        for is_complex in (False, True):
            for direction in ("row", "col"):
                a = small_ints(64, 1)
                v = small_ints(8, 2)
                if is_complex:
                    A = cnum(cls, [8, 8], a, small_ints(64, 5))
                    f = cnum(cls, [8, 1], v, small_ints(8, 6))
                else:
                    A, f = num(cls, [8, 8], a), num(cls, [8, 1], v)
                name = "shared_%s_%s%s" % (direction, cls, "_complex" if is_complex else "")
                seeds[name] = call(1 if direction == "row" else 0, [A, f, word(".*"),
                                                                    word(direction)])
    return seeds


def labels_of(count, classes):
    return [1 + (k * 5 + k // 3) % classes for k in range(count)]


SHARED_SEEDS = {
    "window_pair_map": {"shared_columns": call(2, [row([6, 9]), row([2, 1])])},
    "lower_sym_product": {"shared_band": call(1, [col("double", small_ints(16, 4)), band(16)])},
    "sym_row_sums": {"shared_band": call(1, [band(16, 1)])},
    "projected_sym_product": {
        "shared_band": call(1, [col("double", small_ints(16, 4)), band(16, 2),
                                sp(16, 2, [list(range(0, 16, 2)), list(range(1, 16, 2))],
                                   [1] * 16),
                                sp(2, 2, [[0], [0, 1]], [3, 1, 2])])},
    "diag_scale_sparse": {
        "shared_both_sides": call(1, [band(16), col("double", small_ints(16, 1)),
                                      row(small_ints(16, 2))]),
        "shared_complex_columns": call(1, [band(16, 3, imag=True), empty(0, 0),
                                           col("double", small_ints(16, 7))]),
    },
    "unit_norm_columns": {
        "shared_in_place": call(0, [num("double", [8, 8], small_ints(64, 3))]),
        "shared_tall": call(1, [num("double", [64, 4], small_ints(256, 9))]),
    },
    "block_gram": {
        "shared_tall": call(1, [num("double", [64, 4], small_ints(256, 5)),
                                num("double", [64, 2], small_ints(128, 6))]),
        "shared_symmetric": call(1, [num("double", [64, 4], small_ints(256, 7))]),
        # Single blocks, alone and beside a double one.
        "shared_single": call(1, [num("single", [64, 4], small_ints(256, 22)),
                                  num("single", [64, 2], small_ints(128, 23))]),
        "shared_single_and_double": call(1, [num("double", [64, 4], small_ints(256, 24)),
                                             num("single", [64, 2], small_ints(128, 25))]),
        "shared_single_symmetric": call(1, [num("single", [64, 4], small_ints(256, 26))]),
    },
    "block_combine": {
        "shared_tall": call(1, [num("double", [64, 4], small_ints(256, 8)),
                                num("double", [4, 3], small_ints(12, 9))]),
        "shared_in_place": call(0, [num("double", [64, 4], small_ints(256, 10)),
                                    num("double", [4, 4], small_ints(16, 11))]),
        "shared_added_into_y": call(0, [num("double", [64, 4], small_ints(256, 12)),
                                        num("double", [4, 3], small_ints(12, 13)),
                                        num("double", [64, 5], small_ints(320, 14)),
                                        scalar(3)]),
        # A single block: with an output, in place with a single K, added
        # into a single Y, and a double Y refused.
        "shared_single_tall": call(1, [num("single", [64, 4], small_ints(256, 27)),
                                       num("double", [4, 3], small_ints(12, 28))]),
        "shared_single_in_place": call(0, [num("single", [64, 4], small_ints(256, 29)),
                                           num("single", [4, 4], small_ints(16, 30))]),
        "shared_single_added_into_y": call(0, [num("single", [64, 4], small_ints(256, 31)),
                                               num("double", [4, 3], small_ints(12, 32)),
                                               num("single", [64, 5], small_ints(320, 33)),
                                               scalar(3)]),
        "shared_single_into_double_y": call(0, [num("single", [64, 4], small_ints(256, 34)),
                                                num("double", [4, 3], small_ints(12, 35)),
                                                num("double", [64, 5], small_ints(320, 36)),
                                                scalar(3)]),
    },
    "row_argmax": {
        "shared_tall_ties_and_nan": call(1, [num("double", [64, 4],
                                                 [math.nan if k % 13 == 0 else (k * 3) % 5
                                                  for k in range(256)])]),
    },
    "label_block_sums": {
        "shared_columns": call(1, [col("int32", labels_of(8, 8)),
                                   num("double", [8, 8], small_ints(64, 2))]),
        "shared_tall": call(1, [col("int32", labels_of(64, 4)),
                                num("double", [64, 4], small_ints(256, 5))]),
    },
    "coarse_correction": {
        "shared_tall": call(1, [num("double", [64, 5], small_ints(320, 12)),
                                col("double", [k // 8 + 1 for k in range(64)]),
                                col("double", small_ints(64, 13)), BIDIAGONAL8,
                                row([3, 1, 4, 8, 5, 2, 6, 7])]),
        "shared_in_place": call(0, [num("double", [64, 4], small_ints(256, 14)),
                                    col("double", [(k * 5) % 8 + 1 for k in range(64)]),
                                    col("double", small_ints(64, 15)), BIDIAGONAL8,
                                    row(list(range(1, 9)))]),
        "shared_single_tall": call(1, [num("single", [64, 5], small_ints(320, 16)),
                                       col("double", [k // 8 + 1 for k in range(64)]),
                                       col("double", small_ints(64, 17)), BIDIAGONAL8,
                                       row([3, 1, 4, 8, 5, 2, 6, 7])]),
        "shared_single_in_place": call(0, [num("single", [64, 4], small_ints(256, 18)),
                                           col("double", [(k * 5) % 8 + 1 for k in range(64)]),
                                           col("double", small_ints(64, 19)), BIDIAGONAL8,
                                           row(list(range(1, 9)))]),
    },
    "coarse_restriction": {
        "shared_band": call(1, [band(16, 16), col("double", [k // 4 + 1 for k in range(16)]),
                                col("double", small_ints(16, 17)), scalar(4)]),
        # Every entry stored, above the diagonal too; block 7 holds no node.
        "shared_whole_pattern": call(1, [sp(16, 16, [list(range(16))] * 16, small_ints(256, 18)),
                                         col("double", [(k * 5) % 6 + 1 for k in range(16)]),
                                         col("double", small_ints(16, 19)), scalar(7)]),
    },
    "split_blocks": {
        "shared_band": call(2, [band(16, 20), col("double", [k // 4 + 1 for k in range(16)]),
                                scalar(4), scalar(0.5)]),
        # Every entry stored, above the diagonal too; block 7 holds no node.
        "shared_whole_pattern": call(2, [sp(16, 16, [list(range(16))] * 16, small_ints(256, 21)),
                                         col("double", [(k * 5) % 6 + 1 for k in range(16)]),
                                         scalar(7), scalar(1)]),
    },
    "broadcast_vector_op": broadcast_seeds(),
}
for plugin, seeds in SHARED_SEEDS.items():
    SEEDS[plugin].update(seeds)

SIZE_SEEDS["coarse_to_fine_fit"] = FIT_SIZE_SEEDS
SIZE_SEEDS["tile_sweep_fit"] = FIT_SIZE_SEEDS
for plugin, seeds in SIZE_SEEDS.items():
    for name, data in seeds.items():
        SEEDS[plugin]["size_" + name] = data


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    for plugin, seeds in SEEDS.items():
        directory = os.path.join(root, plugin)
        os.makedirs(directory, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
