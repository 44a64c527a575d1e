function remove_folder (folder)
% Removes FOLDER and everything in it, without asking.
  confirm_recursive_rmdir (false, 'local');
  rmdir (folder, 's');
end
