function test_block_gram ()
% block_gram (the Octave build) against Octave's A'*B and A'*A: close on
% random blocks of sizes around its tiles, A'*A exactly symmetric and the
% bits of block_gram (A, A), the empty sizes, and the refused inputs.
  rand ('state', 13);
  rel = @(a, b) norm (a - b, 'fro') / max (norm (b, 'fro'), realmin);
  sizes = [1 1 1; 50 4 3; 333 7 9; 5000 36 36; 20001 49 50];
  for s = sizes'
    A = rand (s(1), s(2)) - 0.5;
    B = rand (s(1), s(3)) - 0.5;
    kept = A;
    G = block_gram (A, B);
    assert (size (G), [s(2) s(3)]);
    assert (rel (G, A' * B) < 1e-12, 'A''*B, %d x %d and %d', s);
    S = block_gram (A);
    assert (rel (S, A' * A) < 1e-12, 'A''*A, %d x %d', s(1:2));
    assert (isequal (S, S'));
    assert (isequal (S, block_gram (A, A)));
    assert (isequal (A, kept));
  end
  assert (block_gram ([1 2; 3 4; 5 6]), [35 44; 44 56]);
  assert (block_gram (zeros (0, 3), zeros (0, 2)), zeros (3, 2));
  assert (size (block_gram (ones (4, 0), ones (4, 2))), [0 2]);
  assert (size (block_gram (ones (4, 3), ones (4, 0))), [3 0]);

  check_id (@() block_gram (), 'block_gram:nargin');
  check_id (@() block_gram (1, 2, 3), 'block_gram:nargin');
  check_id (@() block_gram (ones (3, 2), ones (4, 2)), 'block_gram:size');
  check_id (@() block_gram (single (ones (3, 2))), 'block_gram:input');
  check_id (@() block_gram (sparse (ones (3, 2))), 'block_gram:input');
  check_id (@() block_gram (ones (3, 2), complex (ones (3, 1), 1)), 'block_gram:input');
  check_id (@() block_gram (int32 (ones (3, 2))), 'block_gram:input');
end
