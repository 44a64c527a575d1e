function records = folder_progress(action, varargin)
% The images a run of segment_folder has segmented so far, kept between
% calls because their records come in one at a time, from the workers, in
% any order; one line for each as it comes, with the count done and left
% and the time still needed at the rate so far.
%   folder_progress('start', TOTAL, VERBOSE)  a new run of TOTAL images
%   folder_progress('add', RECORD)            an image done (again: ignored)
%   RECORDS = folder_progress('records')      the records so far
persistent kept total verbose clock
switch action
  case 'start'
    kept = struct('index', {}, 'file', {}, 'k', {}, 'seconds', {}, 'status', {}, 'message', {});
    total = varargin{1};
    verbose = varargin{2};
    clock = tic;
  case 'add'
    record = varargin{1};
    if any([kept.index] == record.index)
      return;
    end
    kept(end + 1) = orderfields(record, kept);
    if verbose
      done = numel(kept);
      elapsed = toc(clock);
      if strcmp(record.status, 'segmented')
        what = sprintf('%d regions in %s', record.k, describe_duration(record.seconds));
      else
        what = sprintf('failed after %s: %s', describe_duration(record.seconds), record.message);
      end
      fprintf('segment_folder: %d of %d done, %d left, %s to go: %s, %s\n', done, total, ...
              total - done, describe_duration(elapsed / done * (total - done)), record.file, what);
    end
  case 'records'
    records = kept;
end
end
