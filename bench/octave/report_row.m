function report_row (benchmark, ours, alternative, theirs, target)
% REPORT_ROW (BENCHMARK, OURS, ALTERNATIVE, THEIRS, TARGET) adds one row to
% the benchmark report that `make bench` writes (bench/report.m): our time
% OURS beside the time THEIRS of ALTERNATIVE (a built-in way, a floor), in
% seconds; the report shows the ratio THEIRS / OURS, above 1 when ours is
% faster. TARGET, optional, is the least ratio aimed at. With ALTERNATIVE
% omitted or empty the row holds our time alone.
% The row is appended to the file that the environment variable
% PIXGRAPH_BENCH_RECORDS names, one tab-separated line
%   host, benchmark, our seconds, alternative, its seconds, target
% and nothing is written without the variable. Shared by the Octave benchmarks.
  if (nargin < 3)
    alternative = '';
  end
  if (nargin < 4)
    theirs = 0;
  end
  if (nargin < 5)
    target = 0;
  end
  file = getenv ('PIXGRAPH_BENCH_RECORDS');
  if (isempty (file))
    return;
  end
  fid = fopen (file, 'a');
  if (fid < 0)
    warning ('cannot write the benchmark records to %s', file);
    return;
  end
  fprintf (fid, 'Octave\t%s\t%.9g\t%s\t%.9g\t%.9g\n', benchmark, ours, alternative, theirs, target);
  fclose (fid);
end
