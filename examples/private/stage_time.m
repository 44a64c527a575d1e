function stage_time(verbose, what, t0)
% One progress line: what was done, how long it took since t0 (tic), and
% the memory the process held at its peak during the stage (MEMORY_PEAK,
% restarted for the next stage), where the host tells. The memory that the
% allocator kept for reuse during the stage (KEEP_FREED_MEMORY, opened by the
% caller) goes back to the system first, so that the next stage's peak is
% its own.
keep_freed_memory(false);
keep_freed_memory(true);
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
