function test_broadcast_vector_op ()
% broadcast_vector_op (the Octave build) against A .* v with implicit
% expansion, for double and single, real and complex, both directions, into
% a new array and, for real arrays, in place (Octave hands complex inputs
% over as copies, so an in-place complex result never reaches the caller);
% the untouched tail beyond g*n; and the messages.
  randn ('seed', 4);
  for cls = {'double', 'single'}
    for cplx = [false true]
      for sz = {[5 3], [1 4], [200 20]}
        g = sz{1}(1); n = sz{1}(2);
        A = make (cls{1}, cplx, g, n);
        v = make (cls{1}, cplx, 1, n);
        what = sprintf ('%s, complex %d, %d x %d', cls{1}, cplx, g, n);
        tol = 1e-6 * strcmp (cls{1}, 'single');
        % "row": A is g x n and v a row repeated down the rows
        B = broadcast_vector_op (A, v, '.*', 'row');
        assert (strcmp (class (B), cls{1}) && iscomplex (B) == cplx, what);
        assert (B, A .* v, -tol);
        % "col": A' is n x g and v a column repeated across the columns
        B = broadcast_vector_op (A.', v, '.*', 'col');
        assert (B, A.' .* v.', -tol);
        % complex A with a real v, and real A with a complex v
        assert (broadcast_vector_op (A, real (v), '.*', 'row'), A .* real (v), -tol);
        if (! cplx)
          w = v + 1i;
          B = broadcast_vector_op (A, cast (w, cls{1}), '.*', 'row');
          assert (isreal (B) && isequal (B, A .* v), what);
        end
        % in place, for real A: the caller's variable holds the result
        if (! cplx)
          expected = A .* v;
          broadcast_vector_op (A, v, '.*', 'row');
          assert (A, expected, -tol);
        end
      end
    end
  end

  % every variable sharing the data sees an in-place change
  A = [1 2; 3 4]; shared = A;
  broadcast_vector_op (A, [10 20], '.*', 'col');
  assert (A, [10 20; 60 80]);
  assert (shared, [10 20; 60 80]);

  % the worked cases: elements from g*n on are left alone
  assert (broadcast_vector_op ([1 2; 3 4], [10 20], '.*', 'row'), [10 40; 30 80]);
  A = [1 2 3];
  assert (broadcast_vector_op (A, [2 2], '.*', 'col'), [2 4 0]);
  assert (A, [1 2 3]);
  broadcast_vector_op (A, [2 2], '.*', 'col');
  assert (A, [2 4 3]);
  assert (broadcast_vector_op (1 + 2i, 3 + 4i, '.*', 'col'), -5 + 10i);
  assert (broadcast_vector_op (single (1 + 2i), single (3 + 4i), '.*', 'row'), single (-5 + 10i));

  % the messages, to the letter (Octave drops the final line feed)
  A = [1 2]; v = [3 4];
  check_error (@() broadcast_vector_op (A, v, '.*', 'rows'), 'enter col or row');
  check_error (@() broadcast_vector_op (A, v, '+', 'Row'), 'enter col or row');
  check_error (@() broadcast_vector_op (A, v, '+', 'row'), 'todo');
  check_error (@() broadcast_vector_op (A, v, '-', 'col'), 'enter +,.*');
  check_error (@() broadcast_vector_op (int32 (A), v, '.*', 'col'), 'wrong input class type');
  check_error (@() call_with_output (int32 (A), v), 'wrong input class type');
  check_error (@() broadcast_vector_op (A, int32 (v), '.*', 'col'), ...
               'input array is not a double (input #1)');
  check_error (@() broadcast_vector_op (A, v, 1, 'col'), 'non-character array / out of memory');
  check_id (@() broadcast_vector_op (A, v, '.*'), 'broadcast_vector_op:nargin');
  check_id (@() broadcast_vector_op (A, [], '.*', 'row'), 'broadcast_vector_op:emptyVector');
  check_id (@() broadcast_vector_op (single (A), v, '.*', 'row'), 'broadcast_vector_op:vectorClass');
  check_id (@() broadcast_vector_op (sparse (A), v, '.*', 'row'), 'broadcast_vector_op:sparse');
  assert (A, [1 2]);
end

function X = make (cls, cplx, m, n)
  X = randn (m, n);
  if (cplx)
    X = complex (X, randn (m, n));
  end
  X = cast (X, cls);
end

function call_with_output (A, v)
  B = broadcast_vector_op (A, v, '.*', 'row');
end
