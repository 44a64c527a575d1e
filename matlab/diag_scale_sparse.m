%DIAG_SCALE_SPARSE  Scale the rows and columns of a sparse matrix by vectors.
%   T = DIAG_SCALE_SPARSE(S, D1, D2) returns diag(D1)*S*diag(D2), touching
%   only the stored entries of S and never forming a diagonal matrix: the
%   entry in row r and column c becomes D1(r)*S(r,c)*D2(c). An empty D1 or D2
%   ([]) means no scaling on that side. T has the pattern and the capacity of
%   S; an entry scaled to zero stays stored (nnz(T) = nnz(S)).
%
%   S   sparse double m x n, real or complex.
%   D1  full double vector of m values, or []; its length is the larger of
%       its two sizes; only real parts are read.
%   D2  full double vector of n values, or [].
%
%   T   sparse double m x n, complex exactly when S is.
%
%   DIAG_SCALE_SPARSE(S, D1, D2) with no output scales S itself, where it is,
%   and saves the copy of a large matrix (and the host's copy of the result):
%   the same values, bit for bit. Every variable that shares S's data sees
%   the change: after B = S, both change. Octave hands complex arrays to a
%   plug-in as copies, so there an in-place result on a complex S is lost:
%   ask for an output with complex matrices. (An extension of the original
%   call, which always made T, also with no output asked for.)
%
%   Errors (texts, no identifier): 'Three input arguments required';
%   'Too many output arguments.'; 'Input argument #1 must be of type sparse';
%   'Input argument #2 & #3 must be of type full'; 'Row multiplication
%   dimension mismatch.'; 'Column multiplication dimension mismatch.';
%   'Not enough space for the output matrix.'. diag_scale_sparse:input for a
%   sparse logical S, or a D1 or D2 that is not double or holds fewer values
%   than its length (such as zeros(m, 0)).
%
%   Example:
%     >> W = sparse([2 1 0; 1 3 4; 0 4 5]);
%     >> d = 1 ./ sqrt(sym_row_sums(tril(W)));
%     >> N = diag_scale_sparse(tril(W), d, d);   % tril of D^(-1/2)*W*D^(-1/2)
%     >> full(N)
%     ans =
%        0.6667        0        0
%        0.2041   0.3750        0
%             0   0.4714   0.5556
%
%     >> M = tril(W);
%     >> diag_scale_sparse(M, d, d);              % in place: M is N now
%     >> isequal(M, N)
%     ans = 1
%
%
%   See also SYM_ROW_SUMS, LOWER_SYM_PRODUCT, SPDIAGS.
