function test_block_gram ()
% block_gram (the Octave build) against Octave's A'*B and A'*A: close on
% random blocks of sizes around its tiles, A'*A exactly symmetric and the
% bits of block_gram (A, A), single blocks (and slices of them) with the bits
% of the double call on the same values, the empty sizes, and the refused
% inputs.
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

  % single A, B or both: a double G with the bits of the double call on the
  % values they hold, from one row to several row blocks
  for s = [0 4 13; 1 1 1; 1 13 4; 70 4 13; 70 13 1; 20001 13 4; 20001 1 13]'
    A = single (rand (s(1), s(2)) - 0.5);
    B = single (rand (s(1), s(3)) - 0.5);
    G = block_gram (double (A), double (B));
    assert (isa (block_gram (A, B), 'double'));
    assert (isequal (block_gram (A, B), G), 'single A and B, %d x %d and %d', s);
    assert (isequal (block_gram (A, double (B)), G), 'single A, %d x %d and %d', s);
    assert (isequal (block_gram (double (A), B), G), 'single B, %d x %d and %d', s);
    assert (isequal (block_gram (A), block_gram (double (A))), 'single A''*A, %d x %d', s(1:2));
  end
  % columns of one single array, as Octave hands a range of columns over
  S = single (rand (5000, 12) - 0.5);
  assert (isequal (block_gram (S(:, 3:8), S(:, 9:12)), ...
                   block_gram (double (S(:, 3:8)), double (S(:, 9:12)))));

  assert (block_gram ([1 2; 3 4; 5 6]), [35 44; 44 56]);
  assert (block_gram (zeros (0, 3), zeros (0, 2)), zeros (3, 2));
  assert (size (block_gram (ones (4, 0), ones (4, 2))), [0 2]);
  assert (size (block_gram (ones (4, 3), ones (4, 0))), [3 0]);

  check_id (@() block_gram (), 'block_gram:nargin');
  check_id (@() block_gram (1, 2, 3), 'block_gram:nargin');
  check_id (@() block_gram (ones (3, 2), ones (4, 2)), 'block_gram:size');
  check_id (@() block_gram (complex (single (ones (3, 2)), 1)), 'block_gram:input');
  check_id (@() block_gram (ones (3, 2), single (ones (3, 2, 2))), 'block_gram:input');
  check_id (@() block_gram (sparse (ones (3, 2))), 'block_gram:input');
  check_id (@() block_gram (ones (3, 2), complex (ones (3, 1), 1)), 'block_gram:input');
  check_id (@() block_gram (int32 (ones (3, 2))), 'block_gram:input');
end
