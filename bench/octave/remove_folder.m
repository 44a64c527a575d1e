function remove_folder (d)
% REMOVE_FOLDER (D) takes D off the path and deletes it with its files; the
% Octave benchmarks remove their output_floor folder with it.
  rmpath (d);
  confirm_recursive_rmdir (false, 'local');
  rmdir (d, 's');
end
