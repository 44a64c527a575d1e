function test_simplex_projection ()
% simplex_projection (the Octave build) against the sort-based projection
% written in plain Octave wherever the vertex shortcut does not fire, the
% worked cases, the reading of n and of the first input, the usage lines
% and the errors for inputs outside the contract.
  rand ('seed', 11); randn ('seed', 11);
  compared = 0;
  for n = [1:20 25 50 99 100]
    for scale = [0.1 1 30]
      v = scale * randn (1, n);
      [m, j] = max (v);
      if (m > 0 && sum (abs (v)) - m < 1e-5)
        continue;  % the vertex shortcut
      end
      x = simplex_projection (v, n);
      what = sprintf ('n = %d, scale %g', n, scale);
      assert (isequal (size (x), [1 n]), what);
      assert (x, simplex_reference (v), 1e-12 * max (1, scale));
      assert (all (x >= 0) && abs (sum (x) - 1) < 1e-12, what);
      compared++;
    end
  end
  assert (compared > 60);

  % the worked cases
  assert (simplex_projection ([1 1.5 -2.1], 3), [0.25 0.75 0]);
  assert (simplex_projection ([0.5 0 0], 3), [1 0 0]);          % not the projection
  assert (simplex_projection ([0.2 0.3 0.5 9], 3), [0.2 0.3 0.5]);
  assert (simplex_projection ([1 2 3], 2.7), [0 1]);
  assert (simplex_projection ([-1; -1], 2), [0.5 0.5]);
  assert (simplex_projection ([2 -1 -1 0.5], 4), [1 0 0 0]);
  assert (simplex_projection (-3.47, 1) == 1);
  assert (simplex_projection ([-3.47 -10], 2), [1 0]);
  assert (all (isnan (simplex_projection ([1 NaN 0.5], 3))));
  x = simplex_projection ([1 1.5 -2.1], 3);
  assert (signbit (x(3)));                                        % a dropped coordinate

  usage = sprintf (['SimplexProjection: Syntax is simplex_projection(vector, number of ' ...
                    'elements in vector)\nSimplexProjection: Example: ' ...
                    'simplex_projection([1 1.5 -2.1], 3)\n']);
  assert (evalc ('simplex_projection ([], 3)'), usage);
  assert (evalc ('simplex_projection ([1 2 3])'), usage);
  assert (evalc ('simplex_projection ([1 2 3], [])'), usage);
  check_error (@() assign_usage (), 'undefined');                % no output is created

  check_id (@() simplex_projection ([1 2 3], 0), 'simplex_projection:count');
  check_id (@() simplex_projection ([1 2 3], 4), 'simplex_projection:count');
  check_id (@() simplex_projection (ones (1, 101), 101), 'simplex_projection:count');
  check_id (@() simplex_projection (int32 ([1 2 3]), 3), 'simplex_projection:input');
  check_id (@() simplex_projection ([1 2 3], single (3)), 'simplex_projection:input');
  check_id (@() simplex_projection ([1 2i 3], 3), 'simplex_projection:input');
end

% Asks for the output of a usage call; the usage lines are captured.
function assign_usage ()
  evalc ('x = simplex_projection ([], 3);');
end
