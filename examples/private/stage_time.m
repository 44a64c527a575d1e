function stage_time(verbose, what, t0)
% One progress line: what was done, how long it took since t0 (tic), and
% the memory the process held at its peak during the stage (MEMORY_PEAK,
% restarted for the next stage), where the host tells.
if verbose
  [bytes, kind] = memory_peak();
  if isnan(bytes)
    fprintf('  %-58s %7.2f s\n', what, toc(t0));
  else
    fprintf('  %-58s %7.2f s  %6.2f GB %s\n', what, toc(t0), bytes / 2 ^ 30, kind);
  end
  memory_peak(true);
end
end
