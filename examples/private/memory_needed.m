function [needed, available] = memory_needed(nr, nc, channels, opts, scales)
% Bytes the segmentation of an nr x nc image of CHANNELS channels needs at
% its peak with the options OPTS on SCALES scales, and the bytes the host
% has free for it (NaN where it does not tell: /proc/meminfo's
% MemAvailable on Linux, MEMORY in MATLAB on Windows). Measured per stage
% on this build (verbose lines), the peak is the larger of:
%   the fill   the pixel-pair list (4 bytes a pair), the weights as the
%              plug-in returns them and as Octave copies them (16 each); on
%              two scales 16 more: the links summed into one matrix beside
%              the weights, in the memory the host's original of them left
%              where it fits, and the smaller parts (51 bytes a pair
%              measured at 12 and at 20.5 MP, radius 2, the freed arrays
%              that the allocator keeps for reuse included);
%   the solve  the weights (16 a pair) and the block eigensolver's arrays
%              of a node's m values (m as LEADING_EIGENVECTORS takes it):
%              its basis and products (6), the product's work buffer, the
%              start and the coarse problem; 9 of 8 bytes each on one scale,
%              54 bytes in all on two, whose basis, products and buffer are
%              single (the eigenvector stage measured 1.75 GB at 1.86 MP and
%              10.58 to 11.34 GB at 12 MP, the memory kept from the weights
%              given back before the basis is made: 46 to 52 bytes);
% beside some 200 bytes a pixel of image, cues and embedding.
pixels = nr * nc;
side = 2 * opts.radius + 1;
pairs = pixels * ((side ^ 2 + 1) / 2) * opts.rate;
nodes = pixels;
if scales == 2
  nodes = pixels * (1 + 1 / opts.tile ^ 2);
  pairs = pairs + nodes / opts.tile ^ 2 * ((2 * opts.coarseRadius + 1) ^ 2 + 1) / 2;
end
if ischar(opts.k)
  k = opts.maxK + 1;
else
  k = opts.k;
end
m = k + max(3, ceil(k / 2));
base = pixels * (120 + 32 * channels);
fill = 36 + 16 * (scales == 2);
perValue = 72 - 18 * (scales == 2);
needed = base + max(fill * pairs, 16 * pairs + perValue * m * nodes);
available = proc_kilobytes('/proc/meminfo', 'MemAvailable');
if isnan(available) && ispc && exist('memory', 'file')
  user = memory();
  available = user.MemAvailableAllArrays;
end
end
