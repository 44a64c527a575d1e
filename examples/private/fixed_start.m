function X = fixed_start(n, m)
% A block of m vectors of length n that is the same on every run, far from
% the eigenvectors of an image graph: column j steps through 0..1 by a
% different irrational number, centred on 0 (a low-discrepancy sequence).
steps = mod(sqrt(2 + (1:m)) * 0.6180339887498949, 1);
X = mod((1:n)' * steps, 1) - 0.5;
end
