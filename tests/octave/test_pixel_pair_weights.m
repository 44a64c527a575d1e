function test_pixel_pair_weights ()
% Mode "F" of pixel_pair_weights against the same weights computed in plain
% Octave on a random lower-triangle pattern, for int32 and uint32 patterns.
  rand ('seed', 3);
  n = 60;
  d = 3;
  A = tril (sprand (n, n, 0.2) + speye (n));
  [i, j] = find (A);                      % column by column, rows ascending
  counts = accumarray (j, 1, [n 1]);
  starts = [0; cumsum(counts)];
  F = randn (n, d);
  expected = sparse (i, j, exp (-sum ((F(i,:) - F(j,:)).^2, 2)), n, n);
  for cls = {'int32', 'uint32'}
    W = pixel_pair_weights (cast (i - 1, cls{1}), cast (starts, cls{1}), ...
                            struct ('mode', 'F', 'F', F));
    assert (issparse (W));
    assert (size (W), [n n]);
    assert (nnz (W), numel (i));
    assert (full (W), full (expected), 1e-14);
    % the matrix is sound for later operations
    x = randn (n, 1);
    assert (W * x, expected * x, 1e-12);
  end

  % the documented two-pixel example
  W = pixel_pair_weights (int32 ([0 1 1]'), int32 ([0 2 3]'), struct ('mode', 'F', 'F', [0; 2]));
  assert (full (W), [1 0; exp(-4) 1], 1e-15);

  % errors end the call with the system's texts
  check_error (@() pixel_pair_weights (int32 (0), int32 ([0 1]), struct ('mode', 'f', 'F', 1)), 'wrong input');
  check_error (@() pixel_pair_weights (int32 (0), int32 ([0 1]), struct ('F', 1)), ...
               'No such field in input array (input #1)');
  check_id (@() pixel_pair_weights (int32 ([1 0 1]'), int32 ([0 2 3]'), struct ('mode', 'F', 'F', [0; 1])), ...
            'pixel_pair_weights:rowOrder');
end
