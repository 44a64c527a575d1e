function labels = discretise_embedding(V)
% Labels 1 to k for the rows of the n x k embedding V (rows of unit length):
% alternates the row-wise arg-max of V*R with the rotation R that best
% aligns V with those labels (from the SVD of the label-grouped sums of V),
% until the labels settle. R starts from k rows of V as far from each other
% as can be found greedily.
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
labels = double(labels);
end
