function t = best_of (k, f, nout)
% The shortest of k timed runs of f, in seconds; shared by the Octave
% benchmarks. With nout = 1, f is called with one output, which is kept until
% the next run as B = f () keeps it (a plug-in that works in place when no
% output is requested needs this; so does a fair comparison with it).
  if (nargin < 3)
    nout = 0;
  end
  t = inf;
  for i = 1:k
    if (nout > 0)
      tic; r = f (); t = min (t, toc);
    else
      tic; f (); t = min (t, toc);
    end
  end
end
