function Y = in_chunks(f, X, width)
% f(X) WIDTH columns at a time (default 8): the block products read the
% rows of X and Y that a band of the matrix reaches, which must stay in
% cache, and more columns outgrow it (CHUNK_WIDTH).
if nargin < 3
  width = 8;
end
if size(X, 2) <= width
  Y = f(X);
  return;
end
Y = zeros(size(X));
for first = 1:width:size(X, 2)
  columns = first:min(first + width - 1, size(X, 2));
  Y(:, columns) = f(X(:, columns));
end
end
