function names = write_scenes (folder, count, size_)
% NAMES = WRITE_SCENES (FOLDER, COUNT, [NR NC]) writes COUNT development
% scenes of QUALITY_SCENES, NR x NC pixels, into FOLDER (made if missing)
% as PNG files: the seven kinds at noise levels 0.02, 0.05, 0.08, ... in
% turn. Their names begin with a number, for their order, and some hold a
% space, a quote, a $ or a non-ASCII letter, as photos' names do. NAMES:
% the file names, sorted.
  if (! exist (folder, 'dir'))
    mkdir (folder);
  end
  marks = {'', ' $HOME', ' it''s', " \"\xc3\xa9\""};
  names = cell (count, 1);
  noise = 0.02;
  j = 0;
  while (j < count)
    scenes = quality_scenes (noise, [], size_);
    for s = 1:min (numel (scenes), count - j)
      j++;
      names{j} = sprintf ('%02d %s%s.png', j, scenes(s).name, marks{mod (j, numel (marks)) + 1});
      imwrite (scenes(s).image, fullfile (folder, names{j}));
    end
    noise += 0.03;
  end
  names = sort (names);
end
