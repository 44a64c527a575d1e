function [part, origin] = split_reference (L, block, m, theta)
% [PART, ORIGIN] = SPLIT_REFERENCE (L, BLOCK, M, THETA): split_blocks written
% out with Octave's own operations, for the tests: the strengths by find and
% max, every node without a strong link to its strongest neighbour by
% sortrows, the components by propagating the smallest label along these
% links until it settles, the components sorted by block and smallest node
% (M, the number of blocks, is not needed). Plain Octave, shared by the
% tests and the benchmarks.
  n = rows (L);
  block = block(:);
  [i, j, w] = find (L);
  link = i != j & w > 0;
  i = i(link); j = j(link); w = w(link);
  s = max (accumarray (i, w, [n 1], @max), accumarray (j, w, [n 1], @max));
  inside = block(i) == block(j);
  strong = inside & (theta == 0 | w >= theta * max (s(i), s(j)));
  % a node without a strong link: to its strongest neighbour in its block,
  % of equal ones the smaller
  lone = true (n, 1);
  lone([i(strong); j(strong)]) = false;
  from = [i(inside); j(inside)];
  to = [j(inside); i(inside)];
  value = [w(inside); w(inside)];
  offered = lone(from);
  best = sortrows ([from(offered), -value(offered), to(offered)]);
  [~, first] = unique (best(:, 1), 'first');
  i = [i(strong); best(first, 1)];
  j = [j(strong); best(first, 3)];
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
