function test_coarse_correction ()
% coarse_correction (the Octave build) against Octave's own two-level step
% R + P*(A\(P'*R)) - P*(P'*R), with A's factor from chol (A, 'vector'): on
% coarse problems of a pixel graph (blocks of 4 x 4 pixels of a lattice,
% weights of both signs) and of random blocks, with an output (R kept) and in
% place (the caller's variable holds the result's bits); a single R, the
% double result on its values rounded, in place on a slice of a single
% array too; the refused inputs.
  rand ('state', 17);
  rel = @(a, b) norm (a - b, 'fro') / max (norm (b, 'fro'), realmin);
  for c = {[40 30 12], [7 5 1], [100 80 13], [1 1 2]}
    nr = c{1}(1); nc = c{1}(2); b = c{1}(3);
    [block, weight, P, A, U, order] = lattice_problem (nr, nc, 4);
    n = nr * nc;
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

  % A single R: the double call on its values, each value of the result
  % rounded once to single, on rows enough for the threads to share them.
  [block, weight, ~, ~, U, order] = lattice_problem (512, 512, 16);
  n = 512 * 512;
  bits = @(x) typecast (x(:), 'uint32');
  for b = [1 3 4 5 13]
    R = single (rand (n, b) - 0.5);
    Z = coarse_correction (R, block, weight, U, order);
    want = single (coarse_correction (double (R), block, weight, U, order));
    what = sprintf ('single R, %d columns', b);
    assert (isa (Z, 'single') && isequal (size (Z), [n b]), '%s: class or size', what);
    assert (isequal (bits (Z), bits (want)), '%s: not the double result rounded', what);
  end
  % in place on a slice of a single array, as the solver calls it: the
  % slice's columns of S written, the others kept
  S = single (rand (n, 12) - 0.5);
  kept = S + 0;
  want = single (coarse_correction (double (S(:, 5:9)), block, weight, U, order));
  coarse_correction (S(:, 5:9), block, weight, U, order);
  assert (isequal (bits (S(:, 5:9)), bits (want)), 'single, in place on a slice');
  assert (isequal (S(:, [1:4 10:12]), kept(:, [1:4 10:12])), 'single slice: other columns written');

  R = rand (3, 2); block = [1 1 2]; weight = [1 1 1];
  U = chol (sparse ([2 1; 1 2]));
  check_id (@() coarse_correction (R, block, weight, U), 'coarse_correction:nargin');
  check_id (@() coarse_correction (R, block, weight, full (U), [1 2]), 'coarse_correction:input');
  class_text = 'R (input 1) must be a full real double or single array.';
  for bad = {int32(R), class_text; complex(single(R)), class_text; ...
             single(ones (3, 1, 2)), 'R (input 1) must be a matrix; got an array of 3 dimensions.'}'
    check_id (@() coarse_correction (bad{1}, block, weight, U, [1 2]), 'coarse_correction:input');
    check_error (@() coarse_correction (bad{1}, block, weight, U, [1 2]), bad{2});
  end
  check_id (@() coarse_correction (R, int32 (block), weight, U, [1 2]), 'coarse_correction:input');
  check_id (@() coarse_correction (R, [1 1], weight, U, [1 2]), 'coarse_correction:size');
  check_id (@() coarse_correction (R, block, weight, U, 1), 'coarse_correction:size');
  check_id (@() coarse_correction (R, [1 1 3], weight, U, [1 2]), 'coarse_correction:nodes');
  check_id (@() coarse_correction (R, block, weight, U', [1 2]), 'coarse_correction:triangular');
  check_id (@() coarse_correction (R, block, weight, U, [1 1]), 'coarse_correction:order');
  check_id (@() in_place_on_itself (U), 'coarse_correction:shared');
end

function [block, weight, P, A, U, order] = lattice_problem (nr, nc, side)
% The coarse problem of an nr x nc lattice in blocks of side x side pixels,
% weights of both signs: a coarse Laplacian, shifted (positive definite,
% sparse, not banded), and its factor.
  [r, q] = ndgrid (0:nr - 1, 0:nc - 1);
  block = floor (r(:) / side) + floor (q(:) / side) * ceil (nr / side) + 1;
  n = nr * nc;
  m = max (block);
  weight = rand (n, 1) - 0.2;
  P = sparse ((1:n)', block, weight, n, m);
  L = P' * lattice_adjacency (nr, nc, 4) * P;
  A = diag (sum (abs (L), 2)) - L + speye (m);
  [U, failed, order] = chol (A, 'vector');
  assert (failed == 0);
end

function in_place_on_itself (U)
% S as its own block numbers, in place.
  S = [1; 1; 2];
  coarse_correction (S, S, ones (3, 1), U, [1 2]);
end
