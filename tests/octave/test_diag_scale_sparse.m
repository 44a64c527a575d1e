function test_diag_scale_sparse ()
% diag_scale_sparse (the Octave build) against spdiags(d1)*S*spdiags(d2), real
% and complex, with empty factors, its form without an output (in place, in
% Octave's own storage), and its fixed messages.
  rand ('state', 10);
  m = 40; n = 30;
  S = sprand (m, n, 0.1);
  Sc = S + 1i * spfun (@(v) v - 0.5, S);
  d1 = rand (m, 1) + 0.5; d2 = rand (n, 1) + 0.5;
  D1 = spdiags (d1, 0, m, m); D2 = spdiags (d2, 0, n, n);
  for T = {S, Sc}
    A = T{1};
    check = @(got, want) assert (issparse (got) && nnz (got) == nnz (A) && ...
                                 norm (full (got - want), inf) < 1e-14);
    check (diag_scale_sparse (A, d1, d2), D1 * A * D2);
    check (diag_scale_sparse (A, d1', d2'), D1 * A * D2);
    check (diag_scale_sparse (A, d1, []), D1 * A);
    check (diag_scale_sparse (A, [], d2), A * D2);
    assert (isequal (diag_scale_sparse (A, [], []), A));
    assert (iscomplex (diag_scale_sparse (A, d1, d2)) == iscomplex (A));
  end
  % a stored entry scaled to zero stays stored
  T = diag_scale_sparse (sparse ([1 2; 0 3]), [0; 1], []);
  assert (nnz (T), 3);
  assert (full (T), [0 0; 0 3]);
  assert (size (diag_scale_sparse (sparse (4, 0), (1:4)', [])), [4 0]);

  % without an output: the matrix itself scaled, the bits of the output form,
  % seen by the variables that share its data
  want = diag_scale_sparse (S, d1, d2);
  M = S * 1;
  shared = M;
  diag_scale_sparse (M, d1, d2);
  assert (isequal (M, want) && isequal (shared, want));
  assert (! isequal (S, want));

  check_error (@() diag_scale_sparse (S, d1), 'Three input arguments required');
  check_error (@() two_outputs (S, d1, d2), 'Too many output arguments.');
  check_error (@() diag_scale_sparse (full (S), d1, d2), 'Input argument #1 must be of type sparse');
  check_error (@() diag_scale_sparse (S, sparse (d1), d2), ...
               'Input argument #2 & #3 must be of type full');
  check_error (@() diag_scale_sparse (S, [d1; 1], d2), 'Row multiplication dimension mismatch.');
  check_error (@() diag_scale_sparse (S, d1, [d2; 1]), 'Column multiplication dimension mismatch.');
  check_id (@() diag_scale_sparse (S, int32 (d1), d2), 'diag_scale_sparse:input');
  check_id (@() diag_scale_sparse (S > 0, d1, d2), 'diag_scale_sparse:input');
end

function two_outputs (S, d1, d2)
  [a, b] = diag_scale_sparse (S, d1, d2);
end
