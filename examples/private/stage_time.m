function stage_time(verbose, what, t0)
% One progress line: what was done and how long it took since t0 (tic).
if verbose
  fprintf('  %-50s %7.2f s\n', what, toc(t0));
end
end
