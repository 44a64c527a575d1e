function Y = in_chunks(f, X)
% f(X) eight columns at a time: the products of the block solver read
% their rows of X and Y in cache, which more columns outgrow.
width = 8;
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
