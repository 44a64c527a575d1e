%BROADCAST_VECTOR_OP  Multiply an array by a vector replicated along its rows or columns.
%   B = BROADCAST_VECTOR_OP(A, V, '.*', DIRECTION) returns A .* V with V
%   replicated, without forming the replicated copy:
%     'row'  A is read as a g x n matrix and V as a row: B = A .* V(:).'
%     'col'  A is read as an n x g matrix and V as a column: B = A .* V(:)
%   where n = numel(V) and g = floor(numel(A) / n). B has the size, class
%   and complexity of A. Only the first g*n elements of A take part; when
%   numel(A) is not a multiple of n the elements from g*n + 1 on are 0 in B.
%
%   BROADCAST_VECTOR_OP(A, V, '.*', DIRECTION) with no output writes the
%   result over A itself and saves the copy of a large array. Elements from
%   g*n + 1 on keep their values. Every variable that shares A's data sees
%   the change: after B = A, both change. Octave hands complex arrays to a
%   plug-in as copies, so there an in-place result on a complex A is lost
%   (MATLAB releases that store complex data interleaved may do the same):
%   ask for an output with complex arrays. Real arrays change in place.
%
%   A          double or single, real or complex, any size.
%   V          the class of A, at least one element, any shape; when A is
%              real only the real part of V is used (the result is real);
%              when A is complex and V real, V's imaginary part is taken as 0.
%   '.*'       the operator: element-wise product, the only one carried out.
%   DIRECTION  'row' or 'col', exactly (case-sensitive).
%
%   Errors, with these texts (each ends with a line feed):
%     "enter col or row"        DIRECTION is neither 'row' nor 'col'; it is
%                               checked before the operator
%     "todo"                    the operator '+', recognised, not carried out
%     "enter +,.*"              any other operator
%     "wrong input class type"  A neither double nor single
%   An operator or direction that is not text, a V that is not double when
%   A is double, and, with an output, an A of a class that cannot be
%   created (char, logical, struct, ...) end with "Illegal call to <host
%   call> on line <n> of "<file>": <problem>". Identified errors:
%   broadcast_vector_op:nargin for fewer than four inputs;
%   broadcast_vector_op:emptyVector when V has no elements;
%   broadcast_vector_op:sparse for a sparse A or V;
%   broadcast_vector_op:vectorClass when A is single and V is not;
%   broadcast_vector_op:outOfMemory; broadcast_vector_op:nargout for two or
%   more outputs, before anything is written.
%
%   Example:
%     >> B = broadcast_vector_op([1 2; 3 4], [10 20], '.*', 'row')
%     B =
%        10   40
%        30   80
%     >> B = broadcast_vector_op([1 2; 3 4], [10 20], '.*', 'col')
%     B =
%        10   20
%        60   80
%     >> A = [1 2 3];
%     >> broadcast_vector_op(A, [2 2], '.*', 'col');   % in place
%     >> A
%     A =
%        2   4   3
%
%
%   See also ROW_ARGMAX, LABEL_BLOCK_SUMS, UNIT_NORM_COLUMNS, TIMES, BSXFUN.
