function ari = adjusted_rand (a, b)
% The adjusted Rand index of two labellings of the same pixels: 1 when they
% make the same partition, about 0 for labels no better than chance.
  [~, ~, a] = unique (a(:));
  [~, ~, b] = unique (b(:));
  table = accumarray ([a b], 1);
  pairs = @(x) sum (x(:) .* (x(:) - 1) / 2);
  index = pairs (table);
  rowsum = pairs (sum (table, 2));
  colsum = pairs (sum (table, 1));
  expected = rowsum * colsum / (numel (a) * (numel (a) - 1) / 2);
  ari = (index - expected) / ((rowsum + colsum) / 2 - expected);
end
