function stage_time(verbose, what, t0)
% One progress line: what was done, how long it took since t0 (tic), and
% the memory the process held at its peak during the stage (MEMORY_PEAK,
% restarted for the next stage), where the host tells. That memory holds
% what the allocator keeps for reuse (KEEP_FREED_MEMORY, opened by the
% caller until the segmentation ends), so a stage's figure is at least
% what the stages before it left kept, but where the segmentation gives it
% back (large images, before the eigensolver's basis and after the
% eigenvectors).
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
