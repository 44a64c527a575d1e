function [part, origin] = split_reference (L, block, m, theta)
% [PART, ORIGIN] = SPLIT_REFERENCE (L, BLOCK, M, THETA): split_blocks written
% out with Octave's own operations, for the tests: the strengths by find and
% max, the components by propagating the smallest label along the strong
% links until it settles, the components sorted by block and smallest node
% (M, the number of blocks, is not needed). Plain Octave, shared by the
% tests and the benchmarks.
  n = rows (L);
  block = block(:);
  [i, j, w] = find (L);
  link = i != j & w > 0;
  i = i(link); j = j(link); w = w(link);
  s = max (accumarray (i, w, [n 1], @max), accumarray (j, w, [n 1], @max));
  strong = block(i) == block(j) & (theta == 0 | w >= theta * min (s(i), s(j)));
  i = i(strong); j = j(strong);
  % every node's label becomes the smallest node of its component
  label = (1:n)';
  do
    before = label;
    low = min (label(i), label(j));
    label = min (label, accumarray ([i; j], [low; low], [n 1], @min, n + 1));
  until isequal (label, before)
  roots = find (label == (1:n)');
  [~, order] = sortrows ([block(roots), roots]);
  number = zeros (n, 1);
  number(roots(order)) = 1:numel (roots);
  part = number(label);
  origin = block(roots(order));
end
