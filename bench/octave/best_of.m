function t = best_of (k, f)
% The shortest of k timed runs of f, in seconds; shared by the Octave
% benchmarks.
  t = inf;
  for i = 1:k
    tic; f (); t = min (t, toc);
  end
end
