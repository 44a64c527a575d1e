function test_unit_norm_columns ()
% unit_norm_columns (the Octave build) with an output, against
% X ./ sqrt(sum(X.^2, 1)), and in place, where the input variable (and any
% variable sharing its data) is overwritten.
  rand ('state', 11);
  X = rand (50, 4) - 0.5;
  expected = X ./ sqrt (sum (X .^ 2, 1));
  kept = X;
  Y = unit_norm_columns (X);
  assert (Y, expected, 1e-15);
  assert (isequal (X, kept));
  assert (unit_norm_columns ([3; 4]), [0.6; 0.8], 1e-15);
  Z = unit_norm_columns ([0 3; 0 4]);
  assert (all (isnan (Z(:, 1))) && norm (Z(:, 2) - [0.6; 0.8]) < 1e-15);
  assert (size (unit_norm_columns (zeros (0, 3))), [0 3]);

  % in place: X itself, and the copy that shares its data, change
  shared = X;
  unit_norm_columns (X);
  assert (X, expected, 1e-15);
  assert (shared, expected, 1e-15);
  assert (kept, expected, 1e-15);

  check_id (@() unit_norm_columns (), 'unit_norm_columns:nargin');
  check_id (@() unit_norm_columns (single ([3; 4])), 'unit_norm_columns:input');
  check_id (@() unit_norm_columns (sparse ([3; 4])), 'unit_norm_columns:input');
end
