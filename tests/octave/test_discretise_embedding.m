function test_discretise_embedding ()
% The discretisation of the examples (examples/private) on embeddings with
% known groups: rows near k orthonormal directions turned by a random
% rotation, of groups from 50 % of the rows down to 2 %, with noise. Below
% its threshold of rows the rotation is fitted on all rows, above it on a
% subset of them; either way every row's label must be its group's, each
% group one label of its own, the rows of every group scattered among the
% others.
  private = use_examples_private ({'discretise_embedding.m'});
  rand ('state', 11);
  randn ('state', 11);
  k = 5;
  [Q, ~] = qr (randn (k));
  shares = [0.5 0.25 0.15 0.08 0.02];
  for n = [20000 600000]
    truth = repelem ((1:k)', round (shares * n));
    truth = truth(randperm (numel (truth)));
    V = eye (k)(truth, :) * Q + 0.1 * randn (numel (truth), k);
    V = V ./ sqrt (sum (V .^ 2, 2));
    labels = discretise_embedding (V);
    assert (isequal (size (labels), size (truth)) && isa (labels, 'double'));
    % a permutation of the groups: each group one label, no two groups alike
    pairs = unique ([truth, labels], 'rows');
    assert (rows (pairs) == k && numel (unique (pairs(:, 2))) == k, ...
            '%d rows: the groups and the labels differ (%d pairs)', n, rows (pairs));
  end
end
