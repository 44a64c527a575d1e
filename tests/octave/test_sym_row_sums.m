function test_sym_row_sums ()
% sym_row_sums (the Octave build) against sum(W, 2): the lower triangle and
% the whole symmetric matrix give the same sums; a full input goes to
% Octave's own sum, whatever its class.
  rand ('state', 9);
  for n = [1 7 300]
    W = sprand (n, n, min (1, 5 / n)); W = W + W';
    expected = full (sum (W, 2));
    what = sprintf ('n = %d', n);
    assert (sym_row_sums (tril (W)), expected, 1e-12 * (1 + norm (expected, inf)));
    assert (sym_row_sums (W), expected, 1e-12 * (1 + norm (expected, inf)));
    assert (! issparse (sym_row_sums (W)), what);
  end
  assert (sym_row_sums (sparse (0, 0)), zeros (0, 1));
  assert (sym_row_sums (triu (sparse (magic (3)), 1)), zeros (3, 1));
  F = rand (3, 2);
  assert (sym_row_sums (F), sum (F, 2));
  assert (sym_row_sums (int32 ([1 2; 3 4])), sum (int32 ([1 2; 3 4]), 2));
  assert (sym_row_sums (single ([1 2 3])), single (6));

  check_error (@() sym_row_sums (sparse ([1 0; 1 1]) > 0), ...
               '"operators/sym_row_sums.cpp": input array is not a double (input #1)');
  % an input that Octave's sum refuses: its error, raised inside the call,
  % reaches the caller as sum's own
  check_error (@() sym_row_sums ({1, 2}), 'sum: wrong type argument ''cell''');
  check_id (@() sym_row_sums (), 'sym_row_sums:nargin');
  check_id (@() sym_row_sums (sparse (3, 2)), 'sym_row_sums:size');
end
