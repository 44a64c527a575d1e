function test_coarse_correction ()
% coarse_correction (the Octave build) against Octave's own two-level step
% R + P*(A\(P'*R)) - P*(P'*R), with A's factor from chol (A, 'vector'): on
% coarse problems of a pixel graph (blocks of 4 x 4 pixels of a lattice,
% weights of both signs) and of random blocks, with an output (R kept) and in
% place (the caller's variable holds the result's bits); the refused inputs.
  rand ('state', 17);
  rel = @(a, b) norm (a - b, 'fro') / max (norm (b, 'fro'), realmin);
  for c = {[40 30 12], [7 5 1], [100 80 13], [1 1 2]}
    nr = c{1}(1); nc = c{1}(2); b = c{1}(3);
    [r, q] = ndgrid (0:nr - 1, 0:nc - 1);
    block = floor (r(:) / 4) + floor (q(:) / 4) * ceil (nr / 4) + 1;
    n = nr * nc;
    m = max (block);
    weight = rand (n, 1) - 0.2;
    P = sparse ((1:n)', block, weight, n, m);
    % a coarse Laplacian, shifted: positive definite, sparse, not banded
    L = P' * lattice_adjacency (nr, nc, 4) * P;
    A = diag (sum (abs (L), 2)) - L + speye (m);
    [U, failed, order] = chol (A, 'vector');
    assert (failed == 0);
    R = rand (n, b) - 0.5;
    kept = R;
    want = R + P * (A \ (P' * R)) - P * (P' * R);
    what = sprintf ('%d x %d pixels, %d columns', nr, nc, b);
    Z = coarse_correction (R, block, weight, U, order);
    assert (size (Z), [n b]);
    assert (rel (Z, want) < 1e-12, '%s: %g from Octave''s step', what, rel (Z, want));
    assert (isequal (R, kept), '%s: R changed', what);
    coarse_correction (R, block', weight', U, order');
    assert (isequal (R, Z), '%s: in place, not the bits of the result', what);
  end
  assert (coarse_correction (zeros (0, 3), [], [], sparse (0, 0), []), zeros (0, 3));

  R = rand (3, 2); block = [1 1 2]; weight = [1 1 1];
  U = chol (sparse ([2 1; 1 2]));
  check_id (@() coarse_correction (R, block, weight, U), 'coarse_correction:nargin');
  check_id (@() coarse_correction (R, block, weight, full (U), [1 2]), 'coarse_correction:input');
  check_id (@() coarse_correction (single (R), block, weight, U, [1 2]), 'coarse_correction:input');
  check_id (@() coarse_correction (R, int32 (block), weight, U, [1 2]), 'coarse_correction:input');
  check_id (@() coarse_correction (R, [1 1], weight, U, [1 2]), 'coarse_correction:size');
  check_id (@() coarse_correction (R, block, weight, U, 1), 'coarse_correction:size');
  check_id (@() coarse_correction (R, [1 1 3], weight, U, [1 2]), 'coarse_correction:nodes');
  check_id (@() coarse_correction (R, block, weight, U', [1 2]), 'coarse_correction:triangular');
  check_id (@() coarse_correction (R, block, weight, U, [1 1]), 'coarse_correction:order');
  check_id (@() in_place_on_itself (U), 'coarse_correction:shared');
end

function in_place_on_itself (U)
% S as its own block numbers, in place.
  S = [1; 1; 2];
  coarse_correction (S, S, ones (3, 1), U, [1 2]);
end
