function [bytes, what] = memory_peak(restart)
% The most memory this process held since the last restart, and what that
% figure is: 'peak' on Linux (VmHWM of /proc/self/status; MEMORY_PEAK(true)
% restarts it through /proc/self/clear_refs), 'in use' in MATLAB on Windows
% (MEMORY gives no peak of a stretch of time), '' where neither is
% available (bytes is then NaN).
bytes = NaN;
what = '';
if nargin > 0 && restart
  fid = fopen('/proc/self/clear_refs', 'w');
  if fid >= 0
    fprintf(fid, '5');
    fclose(fid);
  end
end
bytes = proc_kilobytes('/proc/self/status', 'VmHWM');
if ~isnan(bytes)
  what = 'peak';
elseif ispc && exist('memory', 'file')
  user = memory();
  bytes = user.MemUsedMATLAB;
  what = 'in use';
end
end
