function v = start_vector(n)
% A fixed start for the eigensolver, so that the same image gives the same
% labels on every run (the solvers start from a random vector otherwise). A
% low-discrepancy sequence: no eigenvector of an image graph is close to it.
v = mod((1:n)' * 0.6180339887498949, 1) - 0.5;
end
