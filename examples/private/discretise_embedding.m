function labels = discretise_embedding(V)
% Labels 1 to k for the rows of the n x k embedding V (rows of unit length):
% alternates the row-wise arg-max of V*R with the rotation R that best
% aligns V with those labels (from the SVD of the label-grouped sums of V),
% until the labels settle. R starts from k rows of V as far from each other
% as can be found greedily. Above SAMPLED rows the rotation is found on an
% evenly spread subset of them (every s-th row, some SAMPLED in all), and
% every row is labelled once by it: R is a k x k fit to sums over the
% rows, which the subset estimates closely, and each round on all rows
% made an n x k product and read V twice (on the sample scaled to 4.5 MP,
% 46 rounds took 7.2 s of the 8.2 s stage).
n = size(V, 1);
if n > sampled()
  R = rotation(V(1:ceil(n / sampled()):n, :));
  labels = double(row_argmax(block_combine(V, R)));
else
  [~, labels] = rotation(V);
  labels = double(labels);
end
end

function [R, labels] = rotation(V)
% The rotation R of V's rows at which the labels row_argmax(V*R) settle,
% and those labels (int32).
[n, k] = size(V);
R = zeros(k);
R(:, 1) = V(ceil(n / 2), :)';
closeness = zeros(n, 1);
for c = 2:k
  closeness = closeness + abs(block_combine(V, R(:, c - 1)));
  [~, farthest] = min(closeness);
  R(:, c) = V(farthest, :)';
end
labels = zeros(n, 1, 'int32');
for iteration = 1:100
  previous = labels;
  % V*R on all cores (BLOCK_COMBINE): Octave's product ran on one BLAS
  % thread, and on the sample scaled 4 x the labels took 51 rounds to settle
  % (2.9 against 2.5 s)
  labels = row_argmax(block_combine(V, R));
  if isequal(labels, previous)
    break;
  end
  [U, ~, Z] = svd(label_block_sums(labels, V));
  R = Z * U';
end
end

function rows = sampled()
% The rows above which the rotation is found on a subset of them, about as
% many as the subset holds (the sample itself, 116352 pixels, is labelled
% on all of its rows).
rows = 250000;
end
